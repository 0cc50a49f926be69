#include "runtime/text/gbk.h"

#include <QFile>

#include <iconv.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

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

// Walks a text as the bytes toGbk() would give, without building them.
class GbkBytes {
  public:
    explicit GbkBytes(QStringView text)
        : p_(text.utf16()), end_(text.utf16() + text.size()), enc_(tables().encode) {}

    // The next byte, or -1 at the end.
    int next() {
        if (pendingTrail_ >= 0) {
            const int b = pendingTrail_;
            pendingTrail_ = -1;
            return b;
        }
        if (p_ == end_) {
            return -1;
        }
        const char16_t c = *p_++;
        if (c < 0x80) {
            return c;
        }
        if (QChar::isHighSurrogate(c) && p_ != end_ && QChar::isLowSurrogate(*p_)) {
            ++p_;  // outside the BMP: never in GBK
            return '?';
        }
        const quint16 code = enc_[c];
        if (code == 0) {
            return '?';
        }
        pendingTrail_ = code & 0xFF;
        return code >> 8;
    }

  private:
    const char16_t* p_;
    const char16_t* end_;
    const std::array<quint16, 0x10000>& enc_;
    int pendingTrail_ = -1;
};

}  // namespace

QByteArray toGbk(QStringView text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    GbkBytes bytes(text);
    for (int b = bytes.next(); b >= 0; b = bytes.next()) {
        out.append(char(b));
    }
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
    // Equal UTF-16 units give equal bytes, so the common head is skipped without encoding;
    // texts that differ only in ASCII are decided right there.
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    while (i < n && pa[i] == pb[i]) {
        ++i;
    }
    if (i < n && pa[i] < 0x80 && pb[i] < 0x80) {
        return pa[i] < pb[i] ? -1 : 1;
    }
    if (i > 0 && QChar::isHighSurrogate(pa[i - 1])) {
        --i;  // keep a surrogate pair whole
    }
    GbkBytes x(a.mid(i));
    GbkBytes y(b.mid(i));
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

QByteArray gbkKey(const QString& text) {
    return toGbk(text);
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
    const QByteArray all = file.readAll();
    lines->clear();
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
        lines->append(fromGbk(all.mid(start, end - start)));
        start = next;
    }
    return true;
}

bool writeGbkLines(const QString& path, const QStringList& lines) {
    for (const QString& line : lines) {
        if (firstNonGbk(line) >= 0) {
            return false;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray all;
    for (const QString& line : lines) {
        all += toGbk(line);
        all += "\r\n";
    }
    return file.write(all) == all.size() && file.flush();
}

}  // namespace dulo::text
