#pragma once

// The pieces of display formats and edit masks: sections, number pictures and date pictures,
// read once into a small description and then applied.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace dulo::view::detail {

// Splits on ';' outside quotes and not after a backslash.
QStringList splitSections(const QString& format);

// Whether a section is (case-insensitively) the given keyword, blanks around allowed.
bool isKeyword(const QString& section, const char* keyword);

struct NumberPicture {
    QString prefix;         // literal text before the first digit place
    QString suffix;         // literal text after the last digit place
    int wholePlaces = 0;    // # and 0 before the point
    int minWhole = 0;       // 0 before the point
    int minDecimals = 0;    // 0 after the point
    int maxDecimals = 0;    // # and 0 after the point
    bool grouping = false;  // a comma among the places before the point
    bool hasPlaces = false;
};

NumberPicture readNumberPicture(const QString& section);

// The digits of |value| in the picture, without sign, prefix or suffix.
QString numberDigits(double value, const NumberPicture& picture, bool* negative);

struct DateToken {
    enum Kind {
        Literal,
        Year4,
        Year2,
        Month2,
        Month1,
        Day2,
        Day1,
        Hour2,
        Hour1,
        Minute2,
        Minute1,
        Second2,
        Second1
    };
    Kind kind = Literal;
    QString literal;
    [[nodiscard]] int width() const;  // digits shown (2 for the one-letter forms at most)
};

// Reads a date picture; [shortdate] and [time] stand for yyyy-mm-dd and hh:mm:ss.
std::vector<DateToken> readDatePicture(const QString& section);

QString renderDate(const QDateTime& value, const std::vector<DateToken>& tokens);

// Literal text: quotes removed, a backslash taking the next character as it is.
QString unquote(const QString& text);

}  // namespace dulo::view::detail
