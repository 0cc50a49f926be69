#pragma once

// Host values and how the engine stores them. Null is an invalid QVariant; texts are QString,
// longs int/qint64, numbers double, dates QDate, datetimes QDateTime.

#include <QStringView>
#include <QVariant>

namespace dulo::db {

enum class ValueType { Char, Long, Number, Date, DateTime, LongText };

// Storage forms: dates as 'yyyy-MM-dd' and datetimes as 'yyyy-MM-dd HH:mm:ss.zzz' texts, so
// that they sort as texts and substr(x, 1, 7) is the year and month; texts, longs and numbers
// as they are; null stays null. A bool is stored as 1 or 0.
[[nodiscard]] QVariant toEngine(const QVariant& host);

// Turns a stored value back into the host value of the given type. Null stays null; a stored
// value that cannot be read as the type (a date text that is no date) also gives null.
[[nodiscard]] QVariant fromEngine(const QVariant& raw, ValueType type);

// The first character of `text` that no engine keeps as it was written, or -1 when there is
// none: a NUL (the server cuts the text there) and a UTF-16 surrogate without its pair (no
// character at all; it comes back as another). GBK, the form of every text, holds neither.
[[nodiscard]] qsizetype unstorableCharacter(QStringView text);

// The storage text forms, for code that formats or parses them itself.
inline constexpr const char* kDateFormat = "yyyy-MM-dd";
inline constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

}  // namespace dulo::db
