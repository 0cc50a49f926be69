#pragma once

// GBK, the code page of every text the system stores, reads or writes: byte widths of char(n)
// columns, the byte order texts sort in, the bytes of the password hash and the text files.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace dulo::text {

// Encodes to GBK. A character GBK cannot hold becomes '?' (one byte), so widths computed by
// gbkWidth() are always the widths of what is really stored or written.
[[nodiscard]] QByteArray toGbk(QStringView text);

// Where toGbk() would lose a character: the index (in UTF-16 units) of the first character GBK
// cannot hold, or -1 when the text travels through GBK unchanged. Writers of files check this
// first, so that no file ever holds a '?' in place of what the operator typed.
[[nodiscard]] qsizetype firstNonGbk(QStringView text);

// Decodes GBK. A byte sequence that is not GBK becomes U+FFFD for each bad byte.
[[nodiscard]] QString fromGbk(const QByteArray& bytes);

// Width of a text in GBK bytes: 1 for ASCII, 2 for every other character (what toGbk gives).
[[nodiscard]] int gbkWidth(QStringView text);

// The longest head of `text` that fits in `bytes` GBK bytes; never cuts inside a character.
[[nodiscard]] QString cutToWidth(const QString& text, int bytes);

// Compares in GBK byte order (memcmp of the GBK bytes, shorter first on a common head):
// negative, 0 or positive. The database collation "gbk" and the view engine's sort use this.
[[nodiscard]] int compareGbk(QStringView a, QStringView b);
// The same order over texts as a database hands them to a collation, read where they lie:
// UTF-16 in the machine's byte order at any address (an odd last byte is ignored), or UTF-8
// (read as QString::fromUtf8 reads it). Lengths are in bytes.
[[nodiscard]] int compareGbkUtf16(const void* a, qsizetype bytesA, const void* b, qsizetype bytesB);
[[nodiscard]] int compareGbkUtf8(const char* a, qsizetype bytesA, const char* b, qsizetype bytesB);

// Appends the GBK bytes that compareGbk orders by to `out`: a sort encodes each text once into
// one buffer and compares the bytes many times.
void appendGbkKey(QStringView text, QByteArray& out);
[[nodiscard]] int compareGbkKeys(const QByteArray& a, const QByteArray& b);

// The name the GBK collation is registered under on every database connection.
inline constexpr const char* kGbkCollation = "gbk";

// Text files in GBK. Reading accepts CRLF or LF line ends (a last line without one counts) and
// answers false when the file cannot be opened. The file's bytes may be split apart by
// gbkLines. Files are written whole by the file runtime (sys::writeGbkLines), from the bytes
// of gbkFileBytes: every line ended by CRLF, or false when a line holds a character that GBK
// cannot hold.
[[nodiscard]] bool readGbkLines(const QString& path, QStringList* lines);
[[nodiscard]] QStringList gbkLines(const QByteArray& bytes);
[[nodiscard]] bool gbkFileBytes(const QStringList& lines, QByteArray* bytes);

// Whether the bytes of a file are UTF-8 text that holds more than ASCII: valid UTF-8 throughout
// (a byte order mark included) with at least one byte above 127. Such a file read as GBK gives
// other characters, many of them without a word, since the bytes of most Chinese characters
// in UTF-8 are valid GBK as well.
[[nodiscard]] bool isUtf8BeyondAscii(const QByteArray& bytes);

}  // namespace dulo::text
