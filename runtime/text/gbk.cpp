#include "runtime/text/gbk.h"

#include <QFile>

#include <iconv.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace dulo::text {

namespace {

// GBK is a fixed mapping, so it is read from glibc's iconv once into two tables: the code of
// every BMP character and the character of every two-byte code. Encoding, widths and the
// comparator then never call iconv again.
struct Tables {
    std::array<quint16, 0x10000> encode{};   // 0: not in GBK (ASCII is never looked up)
    std::array<char16_t, 0x10000> decode{};  // 0: not a GBK code
};

// Converts one two-byte unit; true when iconv gives exactly two bytes back.
bool convertPair(iconv_t cd, char a, char b, char out[2]) {
    char in[2] = {a, b};
    char buffer[4];
    char* inp = in;
    char* outp = buffer;
    size_t inLeft = 2;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || outp - buffer != 2) {
        return false;
    }
    out[0] = buffer[0];
    out[1] = buffer[1];
    return true;
}

const Tables& tables() {
    static const std::unique_ptr<Tables> t = [] {
        auto result = std::make_unique<Tables>();
        iconv_t toGbk = iconv_open("GBK", "UTF-16LE");
        iconv_t fromGbk = iconv_open("UTF-16LE", "GBK");
        if (toGbk == iconv_t(-1) || fromGbk == iconv_t(-1)) {
            qFatal("iconv has no GBK converter");
        }
        char out[2];
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if ((c < 0xD800 || c >= 0xE000) &&
                convertPair(toGbk, char(c & 0xFF), char(c >> 8), out)) {
                result->encode[c] = quint16((quint8(out[0]) << 8) | quint8(out[1]));
            }
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (convertPair(fromGbk, char(lead), char(trail), out)) {
                    result->decode[(lead << 8) | trail] =
                        char16_t(quint8(out[0]) | (quint8(out[1]) << 8));
                }
            }
        }
        iconv_close(toGbk);
        iconv_close(fromGbk);
        return result;
    }();
    return *t;
}

// UTF-16 units as they lie in memory, in the machine's order and at any address: the database
// hands texts over at odd addresses too, and a copy of each would cost more than the comparison.
class Units16 {
  public:
    Units16(const void* data, qsizetype units)
        : p_(static_cast<const unsigned char*>(data)), size_(units) {}
    explicit Units16(QStringView text) : Units16(text.utf16(), text.size()) {}
    qsizetype size() const { return size_; }
    char16_t operator[](qsizetype i) const {
        char16_t c;
        std::memcpy(&c, p_ + 2 * i, sizeof c);  // one plain load, aligned or not
        return c;
    }

  private:
    const unsigned char* p_;
    qsizetype size_;
};

// The bytes of the characters a walk meets, one at a time: a character of two bytes hands
// out its first and keeps its second for the next call.
class GbkOut {
  public:
    // The kept second byte, once.
    bool trail(int* b) {
        if (pendingTrail_ < 0) {
            return false;
        }
        *b = pendingTrail_;
        pendingTrail_ = -1;
        return true;
    }
    // The first byte of a character of the BMP past ASCII; '?' for one GBK cannot hold.
    int lead(char16_t c) {
        const quint16 code = enc_[c];
        if (code == 0) {
            return '?';
        }
        pendingTrail_ = code & 0xFF;
        return code >> 8;
    }

  private:
    const std::array<quint16, 0x10000>& enc_ = tables().encode;
    int pendingTrail_ = -1;
};

// Walks a text as the bytes toGbk() would give, without building them.
class GbkBytes {
  public:
    explicit GbkBytes(Units16 text, qsizetype from = 0) : text_(text), i_(from) {}

    // The next byte, or -1 at the end.
    int next() {
        if (int b = 0; out_.trail(&b)) {
            return b;
        }
        if (i_ == text_.size()) {
            return -1;
        }
        const char16_t c = text_[i_++];
        if (c < 0x80) {
            return c;
        }
        if (QChar::isHighSurrogate(c) && i_ != text_.size() && QChar::isLowSurrogate(text_[i_])) {
            ++i_;  // outside the BMP: never in GBK
            return '?';
        }
        return out_.lead(c);
    }

  private:
    Units16 text_;
    qsizetype i_;
    GbkOut out_;
};

// The same bytes from UTF-8. Only plain UTF-8 is walked here; at anything else (a malformed
// sequence, a surrogate, a byte-order mark or a non-character, which a decoder may drop or
// replace) `unusual` is set and the caller decodes the text as a whole instead.
class GbkBytes8 {
  public:
    GbkBytes8(const unsigned char* p, const unsigned char* end) : p_(p), end_(end) {}

    bool unusual = false;

    // The next byte, or -1 at the end (or at something unusual).
    int next() {
        if (int b = 0; out_.trail(&b)) {
            return b;
        }
        if (p_ == end_) {
            return -1;
        }
        if (*p_ < 0x80) {
            return *p_++;
        }
        const char32_t c = decode();
        if (unusual) {
            return -1;
        }
        if (c >= 0x10000) {
            return '?';  // outside the BMP: never in GBK
        }
        return out_.lead(char16_t(c));
    }

  private:
    // One character of two to four bytes, in its shortest form.
    char32_t decode() {
        const unsigned lead = *p_;
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || end_ - p_ < length) {
            unusual = true;
            return 0;
        }
        char32_t c = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            if ((p_[k] & 0xC0) != 0x80) {
                unusual = true;
                return 0;
            }
            c = (c << 6) | (p_[k] & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        const bool plain = c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) &&
                           c != 0xFEFF && (c < 0xFDD0 || c > 0xFDEF) && (c & 0xFFFE) != 0xFFFE;
        if (!plain) {
            unusual = true;
            return 0;
        }
        p_ += length;
        return c;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    GbkOut out_;
};

// Compares two walks byte by byte: shorter first on a common head.
template <class Bytes>
int compareWalks(Bytes& x, Bytes& y) {
    for (;;) {
        const int cx = x.next();
        const int cy = y.next();
        if (cx != cy) {
            return cx < cy ? -1 : 1;
        }
        if (cx < 0) {
            return 0;
        }
    }
}

}  // namespace

QByteArray toGbk(QStringView text) {
    QByteArray out;
    appendGbkKey(text, out);
    return out;
}

qsizetype firstNonGbk(QStringView text) {
    const auto& enc = tables().encode;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80 && enc[c] == 0) {
            return i;  // surrogates (outside the BMP) have no code either
        }
    }
    return -1;
}

QString fromGbk(const QByteArray& bytes) {
    const auto& dec = tables().decode;
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const quint8*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            out.append(QChar(*p++));
            continue;
        }
        if (p + 1 < end) {
            const char16_t c = dec[(p[0] << 8) | p[1]];
            if (c != 0) {
                out.append(QChar(c));
                p += 2;
                continue;
            }
        }
        out.append(QChar(QChar::ReplacementCharacter));
        ++p;
    }
    return out;
}

namespace {

// Width in GBK bytes of the character at text[i], and how many UTF-16 units it takes.
inline int charWidth(QStringView text, qsizetype i, qsizetype* units) {
    const char16_t c = text[i].unicode();
    *units = 1;
    if (c < 0x80) {
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return 1;  // becomes '?'
    }
    return tables().encode[c] != 0 ? 2 : 1;
}

}  // namespace

int gbkWidth(QStringView text) {
    int width = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 0;
        width += charWidth(text, i, &units);
        i += units;
    }
    return width;
}

QString cutToWidth(const QString& text, int bytes) {
    int width = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 0;
        const int w = charWidth(text, i, &units);
        if (width + w > bytes) {
            break;
        }
        width += w;
        i += units;
    }
    return i == text.size() ? text : text.left(i);
}

int compareGbk(QStringView a, QStringView b) {
    return compareGbkUtf16(a.utf16(), a.size() * 2, b.utf16(), b.size() * 2);
}

int compareGbkUtf16(const void* a, qsizetype bytesA, const void* b, qsizetype bytesB) {
    const Units16 ua(a, bytesA / 2);
    const Units16 ub(b, bytesB / 2);
    // Equal UTF-16 units give equal bytes, so the common head is skipped without encoding;
    // texts that differ only in ASCII are decided right there.
    const qsizetype n = std::min(ua.size(), ub.size());
    qsizetype i = 0;
    while (i < n && ua[i] == ub[i]) {
        ++i;
    }
    if (i < n && ua[i] < 0x80 && ub[i] < 0x80) {
        return ua[i] < ub[i] ? -1 : 1;
    }
    if (i > 0 && QChar::isHighSurrogate(ua[i - 1])) {
        --i;  // keep a surrogate pair whole
    }
    GbkBytes x(ua, i);
    GbkBytes y(ub, i);
    return compareWalks(x, y);
}

int compareGbkUtf8(const char* a, qsizetype bytesA, const char* b, qsizetype bytesB) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    // Equal bytes decode alike, so the common head is skipped as in UTF-16, then read again from
    // the start of the character it ends in. Every byte but a continuation byte (10xxxxxx)
    // starts afresh in any decoder, so what lies before that start reads alike in both texts.
    const qsizetype n = std::min(bytesA, bytesB);
    qsizetype i = 0;
    while (i < n && pa[i] == pb[i]) {
        ++i;
    }
    if (i < n && pa[i] < 0x80 && pb[i] < 0x80 && (i == 0 || pa[i - 1] < 0x80)) {
        return pa[i] < pb[i] ? -1 : 1;
    }
    while (i > 0 && (pa[i - 1] & 0xC0) == 0x80) {
        --i;
    }
    if (i > 0 && pa[i - 1] >= 0xC0) {
        --i;
    }
    GbkBytes8 x(pa + i, pa + bytesA);
    GbkBytes8 y(pb + i, pb + bytesB);
    const int c = compareWalks(x, y);
    if (!x.unusual && !y.unusual) {
        return c;
    }
    // Decoded as a whole, with the decoder's own replacements; rare enough to copy.
    return compareGbk(QString::fromUtf8(a, bytesA), QString::fromUtf8(b, bytesB));
}

void appendGbkKey(QStringView text, QByteArray& out) {
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);  // a unit gives one byte or two
    char* p = out.data() + start;
    GbkBytes bytes{Units16(text)};
    for (int b = bytes.next(); b >= 0; b = bytes.next()) {
        *p++ = char(b);
    }
    out.resize(p - out.constData());
}

int compareGbkKeys(const QByteArray& a, const QByteArray& b) {
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (c != 0) {
        return c < 0 ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool readGbkLines(const QString& path, QStringList* lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *lines = gbkLines(file.readAll());
    return true;
}

QStringList gbkLines(const QByteArray& all) {
    QStringList lines;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0) {
            end = all.size();
        }
        if (end > start && all[end - 1] == '\r') {
            --end;
        }
        lines.append(fromGbk(all.mid(start, end - start)));
        start = next;
    }
    return lines;
}

bool gbkFileBytes(const QStringList& lines, QByteArray* bytes) {
    QByteArray all;
    for (const QString& line : lines) {
        if (firstNonGbk(line) >= 0) {
            return false;
        }
        all += toGbk(line);
        all += "\r\n";
    }
    *bytes = std::move(all);
    return true;
}

bool isUtf8BeyondAscii(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool beyond = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        beyond = true;
        // The shortest form only (no overlong sequences, no surrogates, nothing past U+10FFFF),
        // as a strict decoder reads it.
        int follow = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + follow >= n) {  // cut off at the end
            return false;
        }
        if (p[i + 1] < low || p[i + 1] > high) {
            return false;
        }
        for (int k = 2; k <= follow; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) {
                return false;
            }
        }
        i += follow + 1;
    }
    return beyond;
}

}  // namespace dulo::text
