/*
 * Reads display-format sections into small descriptions and applies them. splitSections cuts a
 * format into sections. Each section is read either by readNumberPicture into a NumberPicture,
 * which numberDigits applies through toDecimal, or by readDatePicture into DateTokens, which
 * renderDate writes out. The shared scanner walk hands quoted text and backslash escapes to a
 * literal callback and every other character, with its index, to a place callback, so every reader
 * treats quoting alike. unquote uses the same scanner to strip the quoting from literal text.
 */
#include "runtime/view/format_picture.h"

#include "runtime/view/format_decimal.h"

namespace dulo::view::detail {

namespace {

// Double and single quotes both open quoting; only the same character closes it, so "it's" inside
// double quotes keeps its apostrophe.
bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Walks a picture, calling literal(text) for literal runs and place(c, index) for the other
// characters; quoted text and backslash escapes are literal.
template <typename Literal, typename Place>
void walk(const QString& s, Literal literal, Place place) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isQuote(c)) {
            // An unclosed quote takes the rest of the picture as literal. Setting i to the closing
            // quote lets the loop's ++i step past it.
            const qsizetype close = s.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? s.size() : close;
            literal(s.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            literal(QString(s[i + 1]));
            ++i;
        } else {
            place(c, i);
        }
    }
}

}  // namespace

// Quotes and backslashes stay in the section text so that walk still sees them when the section is
// read. Only a ';' in plain text splits: "0;(0)" gives two sections, "a\;b" one. An empty format
// gives one empty section.
QStringList splitSections(const QString& format) {
    QStringList out;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Inside a quote every character is kept as it is until the matching quote.
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char('\\') && i + 1 < format.size()) {
            current += c;
            current += format[++i];
            continue;
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

bool isKeyword(const QString& section, const char* keyword) {
    return section.trimmed().compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

QString unquote(const QString& text) {
    QString out;
    walk(
        text, [&](const QString& lit) { out += lit; }, [&](QChar c, qsizetype) { out += c; });
    return out;
}

// Literal text before the first place becomes the prefix and text after the last becomes the
// suffix; text between places is dropped. "$###,##0.00 USD" gives prefix "$", 6 whole places,
// minWhole 1, grouping, 2 decimals both required, and suffix " USD".
NumberPicture readNumberPicture(const QString& section) {
    NumberPicture p;
    bool afterPoint = false;
    QString pending;  // literal text since the last digit place
    walk(
        section, [&](const QString& lit) { pending += lit; },
        [&](QChar c, qsizetype) {
            const bool place = c == QLatin1Char('#') || c == QLatin1Char('0');
            if (place) {
                if (!p.hasPlaces) {
                    p.prefix = pending;
                }
                pending.clear();  // literal text between places is not shown
                p.hasPlaces = true;
                if (afterPoint) {
                    ++p.maxDecimals;
                    p.minDecimals += c == QLatin1Char('0') ? 1 : 0;
                } else {
                    ++p.wholePlaces;
                    p.minWhole += c == QLatin1Char('0') ? 1 : 0;
                }
            } else if (c == QLatin1Char('.') && !afterPoint) {
                afterPoint = true;
                if (!p.hasPlaces) {
                    p.prefix = pending;
                    pending.clear();
                }
            } else if (c == QLatin1Char(',') && p.hasPlaces && !afterPoint) {
                p.grouping = true;
            } else {
                pending += c;
            }
        });
    // A point alone still counts as a number picture. Without places or point the whole text is
    // kept as the prefix.
    if (p.hasPlaces || afterPoint) {
        p.suffix = pending;
        p.hasPlaces = true;
    } else {
        p.prefix = pending;
    }
    return p;
}

// Rounds once, to maxDecimals, then pads the whole part to minWhole and trims trailing fraction
// zeros down to minDecimals. For 1234.5 in "#,##0.0#": toDecimal gives "1234" and "50", grouping
// makes "1,234", trimming leaves "5", so the result is "1,234.5". Zero in "###,###" gives "" and
// 0.5 in "###,###.00" gives ".50".
QString numberDigits(double value, const NumberPicture& picture, bool* negative) {
    const Decimal d = toDecimal(value, picture.maxDecimals);
    *negative = d.negative;
    QString whole = d.whole;
    if (whole.size() < picture.minWhole) {
        whole = QString(picture.minWhole - whole.size(), QLatin1Char('0')) + whole;
    }
    if (picture.grouping) {
        // Commas go in from the right every three digits, and i > 0 keeps one from leading:
        // "1234567" becomes "1234,567", then "1,234,567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) {
            whole.insert(i, QLatin1Char(','));
        }
    }
    QString fraction = d.fraction;
    while (fraction.size() > picture.minDecimals && fraction.endsWith(QLatin1Char('0'))) {
        fraction.chop(1);
    }
    return fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
}

int DateToken::width() const {
    switch (kind) {
        case Year4:
            return 4;
        case Literal:
            return 0;
        default:
            return 2;
    }
}

// Keywords are expanded first. Each run of one letter among y, m, d, h and s (any case) becomes
// one token, and other characters are merged into literal tokens. A run of three or more y's gives
// a four-digit year; any other letter run of two or more gives the two-digit form, so "mmm" is one
// Month2.
std::vector<DateToken> readDatePicture(const QString& section) {
    QString expanded = section;
    expanded.replace(QLatin1String("[shortdate]"), QLatin1String("yyyy-mm-dd"),
                     Qt::CaseInsensitive);
    expanded.replace(QLatin1String("[time]"), QLatin1String("hh:mm:ss"), Qt::CaseInsensitive);

    std::vector<DateToken> tokens;
    const auto literal = [&](const QString& text) {
        if (!tokens.empty() && tokens.back().kind == DateToken::Literal) {
            tokens.back().literal += text;
        } else {
            tokens.push_back({DateToken::Literal, text});
        }
    };
    QString s = expanded;
    // walk still calls place for every character of a run; skipTo drops those after its first.
    qsizetype skipTo = -1;
    walk(s, literal, [&](QChar c, qsizetype i) {
        if (i < skipTo) {
            return;
        }
        const QChar lower = c.toLower();
        if (lower != QLatin1Char('y') && lower != QLatin1Char('m') && lower != QLatin1Char('d') &&
            lower != QLatin1Char('h') && lower != QLatin1Char('s')) {
            literal(QString(c));
            return;
        }
        qsizetype run = 1;
        while (i + run < s.size() && s[i + run].toLower() == lower) {
            ++run;
        }
        skipTo = i + run;
        const bool two = run >= 2;
        DateToken t;
        switch (lower.unicode()) {
            case 'y':
                t.kind = run >= 3 ? DateToken::Year4 : DateToken::Year2;
                break;
            case 'm':
                t.kind = two ? DateToken::Month2 : DateToken::Month1;
                break;
            case 'd':
                t.kind = two ? DateToken::Day2 : DateToken::Day1;
                break;
            case 'h':
                t.kind = two ? DateToken::Hour2 : DateToken::Hour1;
                break;
            default:
                t.kind = two ? DateToken::Second2 : DateToken::Second1;
                break;
        }
        tokens.push_back(t);
    });

    // m after an hour, or before a second, is minutes.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        DateToken& t = tokens[i];
        if (t.kind != DateToken::Month2 && t.kind != DateToken::Month1) {
            continue;
        }
        bool minutes = false;
        // Only the nearest non-literal token on each side decides. In "hh:mm" and "mm:ss" m is
        // minutes; in "yyyy-mm-dd" it stays a month.
        for (std::size_t j = i; j-- > 0;) {
            if (tokens[j].kind != DateToken::Literal) {
                minutes = tokens[j].kind == DateToken::Hour2 || tokens[j].kind == DateToken::Hour1;
                break;
            }
        }
        for (std::size_t j = i + 1; !minutes && j < tokens.size(); ++j) {
            if (tokens[j].kind != DateToken::Literal) {
                minutes =
                    tokens[j].kind == DateToken::Second2 || tokens[j].kind == DateToken::Second1;
                break;
            }
        }
        if (minutes) {
            t.kind = t.kind == DateToken::Month2 ? DateToken::Minute2 : DateToken::Minute1;
        }
    }
    return tokens;
}

// Year4 is zero-padded to four digits (987 shows "0987") and Year2 is the year modulo 100, padded
// to two. The one-letter forms show without padding: 9 o'clock is "9" for h and "09" for hh.
QString renderDate(const QDateTime& value, const std::vector<DateToken>& tokens) {
    const QDate d = value.date();
    const QTime t = value.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    for (const DateToken& token : tokens) {
        switch (token.kind) {
            case DateToken::Literal:
                out += token.literal;
                break;
            case DateToken::Year4:
                out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
                break;
            case DateToken::Year2:
                out += two(d.year() % 100);
                break;
            case DateToken::Month2:
                out += two(d.month());
                break;
            case DateToken::Month1:
                out += QString::number(d.month());
                break;
            case DateToken::Day2:
                out += two(d.day());
                break;
            case DateToken::Day1:
                out += QString::number(d.day());
                break;
            case DateToken::Hour2:
                out += two(t.hour());
                break;
            case DateToken::Hour1:
                out += QString::number(t.hour());
                break;
            case DateToken::Minute2:
                out += two(t.minute());
                break;
            case DateToken::Minute1:
                out += QString::number(t.minute());
                break;
            case DateToken::Second2:
                out += two(t.second());
                break;
            case DateToken::Second1:
                out += QString::number(t.second());
                break;
        }
    }
    return out;
}

}  // namespace dulo::view::detail
