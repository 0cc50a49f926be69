/*
 * Turns a column's value into display text through a format picture, and turns text typed into an
 * edit mask back into a value. formatValue splits the format into sections and answers a null from
 * its null section. Otherwise it settles the value into the column's family (number, date,
 * date-time or text) and hands it to the number, date or text formatter; number sections are
 * chosen by sign and by zero. maskText draws a value into an edit mask, and parseMasked reads
 * typed text back: an entry left blank gives a null, and ok is cleared when the text does not fit
 * the mask. Picture reading and date drawing come from the detail helpers.
 */
#include "runtime/view/format.h"

#include "runtime/view/format_picture.h"
#include "runtime/view/number_type.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace dulo::view {

namespace {

using detail::DateToken;

// Every column type maps to one of these by familyOf; anything not long, number, date or date-time
// is Text.
enum class Family { Text, Number, Date, DateTime };

Family familyOf(db::ValueType type) {
    switch (type) {
        case db::ValueType::Long:
        case db::ValueType::Number:
            return Family::Number;
        case db::ValueType::Date:
            return Family::Date;
        case db::ValueType::DateTime:
            return Family::DateTime;
        default:
            return Family::Text;
    }
}

// A value of the column's kind: converted when it is held as text (a date read as its text
// form, say), kept as it is when it cannot be.
Family settle(QVariant& value, Family wanted) {
    const int id = value.typeId();
    if (wanted == Family::Number) {
        if (detail::isNumber(value)) {
            return Family::Number;
        }
        bool ok = false;
        // Only a string is parsed, so " 12.5 " becomes 12.5. A non-string that merely converts
        // falls through and is shown by its own kind.
        const double d = value.toString().trimmed().toDouble(&ok);
        if (id == QMetaType::QString && ok) {
            value = d;
            return Family::Number;
        }
    } else if (wanted == Family::Date || wanted == Family::DateTime) {
        if (id == QMetaType::QDate) {
            // A bare date becomes midnight of its day, so date and date-time columns both work on
            // a QDateTime.
            value = QDateTime(value.toDate(), QTime(0, 0));
            return wanted;
        }
        if (id == QMetaType::QDateTime) {
            return wanted;
        }
        if (id == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            // Forms are tried in turn: ISO with milliseconds, db::kDateTimeFormat, the
            // whole-second form, and last a bare ISO date, which settles at midnight.
            QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
            for (const char* form : {db::kDateTimeFormat, "yyyy-MM-dd HH:mm:ss"}) {
                if (!dt.isValid()) {
                    dt = QDateTime::fromString(s, QLatin1String(form));
                }
            }
            if (!dt.isValid()) {
                const QDate d = QDate::fromString(s, Qt::ISODate);
                dt = d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
            }
            if (dt.isValid()) {
                value = dt;
                return wanted;
            }
        }
    } else {
        value = value.toString();
        return Family::Text;
    }
    // Held as something else: shown by its own kind.
    if (detail::isNumber(value)) {
        return Family::Number;
    }
    // A date held in, say, a number column still becomes a QDateTime, reported as Date or DateTime
    // by what it was held as.
    if (id == QMetaType::QDate || id == QMetaType::QDateTime) {
        value = value.toDateTime();
        return id == QMetaType::QDate ? Family::Date : Family::DateTime;
    }
    value = value.toString();
    return Family::Text;
}

QString generalNumber(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (detail::isWholeNumber(value)) {
        return value.toString();
    }
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
        return QString("");
    }
    return d == 0.0 ? QStringLiteral("0") : QString::number(d, 'g', 15);
}

QString pictureNumber(double value, const QString& section, bool sign) {
    const detail::NumberPicture p = detail::readNumberPicture(section);
    // A section with no digit places is literal text and shows only its prefix, whatever the
    // value.
    if (!p.hasPlaces) {
        return p.prefix;
    }
    bool negative = false;
    const QString digits = detail::numberDigits(value, p, &negative);
    // The minus appears only when sign is set.
    return (negative && sign ? QStringLiteral("-") : QString("")) + p.prefix + digits + p.suffix;
}

QString formatNumber(const QVariant& value, const QStringList& sections) {
    const double d = value.toDouble();
    QString section = sections[0];
    bool sign = true;
    double shown = d;
    // A negative uses the second section when there are two or more, drawn as its magnitude with
    // no minus: -5 is drawn as 5. A zero uses the third section when there are three or more, and
    // every other value uses the first.
    if (d < 0 && sections.size() >= 2) {
        section = sections[1];
        sign = false;
        shown = -d;
    } else if (d == 0 && sections.size() >= 3) {
        section = sections[2];
    }
    // An empty or [general] section falls back to generalNumber, which gets the magnitude when a
    // negative section dropped the sign.
    if (section.isEmpty() || detail::isKeyword(section, "[general]")) {
        return generalNumber(sign ? value : QVariant(shown));
    }
    return pictureNumber(shown, section, sign);
}

QString formatDate(const QDateTime& value, const QString& section, Family family) {
    // With no picture a date shows as yyyy-MM-dd, and a date-time adds HH:mm:ss.
    if (section.isEmpty() || detail::isKeyword(section, "[general]")) {
        return value.toString(family == Family::Date ? QStringLiteral("yyyy-MM-dd")
                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return detail::renderDate(value, detail::readDatePicture(section));
}

// Fills the places of a text picture (@ as is, ! capitals, ^ small letters) with the text.
QString formatText(const QString& value, const QString& section) {
    if (section.isEmpty() || detail::isKeyword(section, "[general]")) {
        return value;
    }
    QString out;
    qsizetype next = 0;
    for (const QChar c : detail::unquote(section)) {
        if (c == QLatin1Char('@') || c == QLatin1Char('!') || c == QLatin1Char('^')) {
            // Places past the end of the text are dropped while literals stay, and characters past
            // the last place are lost: "(@@@)" gives "(ab)" for ab and "(abc)" for abcd.
            if (next >= value.size()) {
                continue;
            }
            const QChar v = value[next++];
            out += c == QLatin1Char('!') ? v.toUpper() : (c == QLatin1Char('^') ? v.toLower() : v);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString formatValue(const QVariant& value, const QString& format, db::ValueType type) {
    const QStringList sections = detail::splitSections(format);
    if (!value.isValid() || value.isNull()) {
        // A null uses its own section, unquoted: the fourth for number columns and the second for
        // the others. When the format has no such section, the text is empty.
        const qsizetype nullSection = familyOf(type) == Family::Number ? 3 : 1;
        return sections.size() > nullSection ? detail::unquote(sections[nullSection]) : QString("");
    }
    QVariant v = value;
    const Family wanted = familyOf(type);
    const Family family = settle(v, wanted);
    if (family == Family::Text && wanted != Family::Text) {
        return v.toString();  // not of the column's kind: no picture applies to it
    }
    switch (family) {
        case Family::Number:
            return formatNumber(v, sections);
        case Family::Date:
        case Family::DateTime:
            return formatDate(v.toDateTime(), sections[0], family);
        case Family::Text:
            return formatText(v.toString(), sections[0]);
    }
    return v.toString();
}

// --- edit masks ------------------------------------------------------------------------------

namespace {

// Mask characters that each take one character of the value; any other mask character is a
// literal.
bool isTextPlace(QChar c) {
    return c == QLatin1Char('x') || c == QLatin1Char('X') || c == QLatin1Char('#') ||
           c == QLatin1Char('a') || c == QLatin1Char('A') || c == QLatin1Char('!') ||
           c == QLatin1Char('^');
}

// # needs a digit, and a or A a letter or digit; the other places take any character.
bool fitsTextPlace(QChar place, QChar c) {
    switch (place.unicode()) {
        case '#':
            return c.isDigit();
        case 'a':
        case 'A':
            return c.isLetterOrNumber();
        default:
            return true;
    }
}

QChar caseFor(QChar place, QChar c) {
    if (place == QLatin1Char('!')) {
        return c.toUpper();
    }
    if (place == QLatin1Char('^')) {
        return c.toLower();
    }
    return c;
}

// Whether the text holds nothing but blanks and the mask's own characters (an edit left empty).
bool isEmptyEntry(const QString& text, const QString& mask, Family family) {
    // For a number mask every character except # and 0 belongs to the mask; for a date mask the
    // literals of its tokens do. With mask ##,##0.00 the text " , .  " counts as empty.
    QString own;
    if (family == Family::Number) {
        for (const QChar c : mask) {
            if (c != QLatin1Char('#') && c != QLatin1Char('0')) {
                own += c;
            }
        }
    } else {
        for (const DateToken& t : detail::readDatePicture(mask)) {
            own += t.literal;
        }
    }
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('_') && !own.contains(c)) {
            return false;
        }
    }
    return true;
}

QVariant parseNumber(const QString& text, const QString& mask, db::ValueType type, bool* ok) {
    const detail::NumberPicture p = detail::readNumberPicture(mask);
    // Prefix and suffix (the suffix compared trimmed) are stripped when present, then the commas
    // and one leading minus. The rest splits at the first point.
    QString t = text.trimmed();
    if (!p.prefix.isEmpty() && t.startsWith(p.prefix)) {
        t.remove(0, p.prefix.size());
    }
    if (!p.suffix.trimmed().isEmpty() && t.endsWith(p.suffix.trimmed())) {
        t.chop(p.suffix.trimmed().size());
    }
    t.remove(QLatin1Char(','));
    t = t.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    const auto digitsOnly = [](const QString& s) {
        for (const QChar c : s) {
            if (!c.isDigit() || c.unicode() >= 0x80) {
                return false;
            }
        }
        return true;
    };
    // Both parts must be ASCII digits within the picture's whole places and decimals, and at least
    // one part must be non-empty, so "-" or "." alone fails.
    if ((whole.isEmpty() && fraction.isEmpty()) || !digitsOnly(whole) || !digitsOnly(fraction) ||
        whole.size() > p.wholePlaces || fraction.size() > p.maxDecimals) {
        *ok = false;
        return {};
    }
    QString plain = whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty()) {
        plain += QLatin1Char('.') + fraction;
    }
    const double magnitude = plain.toDouble();
    const double value = negative ? -magnitude : magnitude;
    *ok = true;
    if (type == db::ValueType::Long) {
        // A Long column truncates toward zero: 12.7 gives 12.
        return QVariant(qint64(value));
    }
    return QVariant(value);
}

QVariant parseDateText(const QString& text, const QString& mask, Family family, bool* ok) {
    // Each token of the mask overwrites its part; parts it lacks keep these starting values.
    int part[6] = {0, 1, 1, 0, 0, 0};  // year, month, day, hour, minute, second
    qsizetype i = 0;
    *ok = false;
    for (const DateToken& token : detail::readDatePicture(mask)) {
        if (token.kind == DateToken::Literal) {
            if (text.mid(i, token.literal.size()) != token.literal) {
                return {};
            }
            i += token.literal.size();
            continue;
        }
        // Full-width forms read exactly their digits; one-letter forms one or two.
        const bool exact = token.kind == DateToken::Year4 || token.kind == DateToken::Year2 ||
                           token.kind == DateToken::Month2 || token.kind == DateToken::Day2 ||
                           token.kind == DateToken::Hour2 || token.kind == DateToken::Minute2 ||
                           token.kind == DateToken::Second2;
        int n = 0;
        int digits = 0;
        // Only ASCII digits are read, at most token.width() of them.
        while (i < text.size() && digits < token.width() && text[i].isDigit() &&
               text[i].unicode() < 0x80) {
            n = n * 10 + (text[i].unicode() - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || (exact && digits != token.width())) {
            return {};
        }
        switch (token.kind) {
            case DateToken::Year4:
                part[0] = n;
                break;
            case DateToken::Year2:
                // Two-digit years fall in 2000 to 2099: 24 gives 2024.
                part[0] = 2000 + n;
                break;
            case DateToken::Month2:
            case DateToken::Month1:
                part[1] = n;
                break;
            case DateToken::Day2:
            case DateToken::Day1:
                part[2] = n;
                break;
            case DateToken::Hour2:
            case DateToken::Hour1:
                part[3] = n;
                break;
            case DateToken::Minute2:
            case DateToken::Minute1:
                part[4] = n;
                break;
            default:
                part[5] = n;
                break;
        }
    }
    // Any text left after the last token fails the parse.
    if (i != text.size()) {
        return {};
    }
    const QDate d(part[0], part[1], part[2]);
    const QTime t(part[3], part[4], part[5]);
    // Impossible values such as February 30 or hour 25 fail here.
    if (!d.isValid() || !t.isValid()) {
        return {};
    }
    *ok = true;
    return family == Family::Date ? QVariant(d) : QVariant(QDateTime(d, t));
}

QVariant parseText(const QString& text, const QString& mask, bool* ok) {
    QString out;
    qsizetype i = 0;
    *ok = false;
    // The walk stops when the text ends, so a shorter text is accepted. A literal is skipped in
    // the text when present but not required: with mask !!-###, both ab-123 and ab123 read as
    // AB123.
    for (const QChar m : mask) {
        if (i >= text.size()) {
            break;
        }
        if (!isTextPlace(m)) {
            if (text[i] == m) {
                ++i;  // the mask's own character, not part of the value
            }
            continue;
        }
        if (!fitsTextPlace(m, text[i])) {
            return {};
        }
        out += caseFor(m, text[i++]);
    }
    if (i < text.size()) {
        return {};  // longer than the mask
    }
    *ok = true;
    return QVariant(out);
}

}  // namespace

QString maskText(const QVariant& value, const QString& mask, db::ValueType type) {
    if (!value.isValid() || value.isNull()) {
        return QString("");
    }
    QVariant v = value;
    switch (settle(v, familyOf(type))) {
        case Family::Number: {
            // An edit shows the 0 it holds, which a "###" picture would leave out.
            const QString shown = pictureNumber(v.toDouble(), mask, true);
            return shown.isEmpty() ? QStringLiteral("0") : shown;
        }
        case Family::Date:
        case Family::DateTime:
            return detail::renderDate(v.toDateTime(), detail::readDatePicture(mask));
        case Family::Text: {
            const QString s = v.toString();
            QString out;
            qsizetype next = 0;
            // Places are filled until the value runs out, so literals after the last filled place
            // are left off: mask (###) with 12 gives "(12". Characters past the mask are dropped,
            // and no character is checked against its place.
            for (const QChar m : mask) {
                if (next >= s.size()) {
                    break;
                }
                out += isTextPlace(m) ? caseFor(m, s[next++]) : m;
            }
            return out;
        }
    }
    return v.toString();
}

QVariant parseMasked(const QString& text, const QString& mask, db::ValueType type, bool* ok) {
    bool dummy = false;
    // ok may be null; the result then goes to a local.
    bool& good = ok != nullptr ? *ok : dummy;
    const Family family = familyOf(type);
    // Empty text is always a valid null. For number and date masks, so is text holding only
    // blanks, underscores and the mask's own characters.
    if (text.isEmpty() || (family != Family::Text && isEmptyEntry(text, mask, family))) {
        good = true;
        return {};
    }
    switch (family) {
        case Family::Number:
            return parseNumber(text, mask, type, &good);
        case Family::Date:
        case Family::DateTime:
            return parseDateText(text, mask, family, &good);
        case Family::Text:
            return parseText(text, mask, &good);
    }
    good = false;
    return {};
}

}  // namespace dulo::view
