#pragma once

// Display formats of view columns and computed fields, and the edit masks of masked edits.
//
// A display format has up to four sections separated by ';': for numbers positive, negative,
// zero and null; for dates, datetimes and texts the format and null. A section is one of
//   [general]                    numbers with up to 15 significant digits and no trailing
//                                zeros; dates yyyy-mm-dd; datetimes yyyy-mm-dd hh:mm:ss
//   a number picture             # an optional digit, 0 a required digit, , thousands
//                                grouping, . the decimal point ("###,##0.00", "######0.00");
//                                0 with "###,###" shows nothing, 0.5 with "###,###.00" ".50"
//   a date picture               yyyy yy mm m dd d hh h mm (minutes after h or before s) ss s,
//                                [shortdate] and [time]; anything else shows as it stands
//   a text picture               @ a character, ! a character in capitals, ^ in small letters;
//                                a picture without any ("*********") shows as it stands
// Text between quotes and a character after a backslash show as they stand. Rounding is half
// away from zero (roundHalfAway).

#include "runtime/db/value.h"

#include <QString>
#include <QVariant>

namespace dulo::view {

// The text `value` shows in `format`; `type` is the column's type (it picks the kind of format
// for a null value and converts a value held as text). An empty format is [general].
[[nodiscard]] QString formatValue(const QVariant& value, const QString& format, db::ValueType type);

// Edit masks of masked edits. A date mask is a date picture ("yyyy-mm-dd", "yyyy年mm月dd日"),
// a number mask a number picture ("###"), a text mask has x for any character, # for a digit,
// a for a letter or digit, ! and ^ for a character in capitals or small letters
// ("xxxxxxxx"); other characters of a mask stand as they are.

// The text a masked edit shows for `value` (empty for null).
[[nodiscard]] QString maskText(const QVariant& value, const QString& mask, db::ValueType type);

// Reads what was typed into a masked edit. An empty text (or only the mask's own characters
// and blanks) is null; text that does not fit the mask sets *ok false and gives null.
[[nodiscard]] QVariant parseMasked(const QString& text, const QString& mask, db::ValueType type,
                                   bool* ok);

}  // namespace dulo::view
