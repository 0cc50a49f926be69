/*
 * Tests the GBK text helpers: byte width and cutting, encoding and decoding, and finding the first
 * character GBK cannot hold. It also checks GBK-order comparison from three forms of input
 * (QString, raw UTF-16 at any address, and UTF-8) and from sort keys, GBK line files, and UTF-8
 * detection. Many checks test one helper against another: compareGbk against its keys and against
 * the UTF-16 and UTF-8 forms, and firstNonGbk against whether toGbk and fromGbk give the text
 * back.
 */
#include "runtime/text/gbk.h"
#include "runtime/sys/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace dulo::text;
using dulo::sys::writeGbkLines;

namespace {

// A surrogate pair: two QChars for one character.
const QString kEmoji = QString::fromUtf8("😀");  // outside the BMP: not in GBK

struct WidthCase {
    const char* name;
    QString text;
    int width;
};

// gtest calls this to print a failing parameter as its name and width rather than raw bytes.
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.name << " (" << c.width << " bytes)";
}

class Width : public ::testing::TestWithParam<WidthCase> {};

// Checks gbkWidth against the byte count toGbk actually makes. For example, "a中b" gives 1 + 2 + 1
// = 4, and the emoji plus 'a' gives one '?' plus 'a' = 2.
TEST_P(Width, CountsGbkBytes) {
    EXPECT_EQ(gbkWidth(GetParam().text), GetParam().width);
    EXPECT_EQ(toGbk(GetParam().text).size(), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Width,
    ::testing::Values(WidthCase{"empty", QStringLiteral(""), 0},
                      WidthCase{"ascii", QStringLiteral("abc12"), 5},
                      WidthCase{"chinese", QStringLiteral("库存商品调拨"), 12},
                      WidthCase{"mixed", QStringLiteral("a中b"), 4},
                      WidthCase{"full-width punctuation", QStringLiteral("！，"), 4},
                      WidthCase{"not in gbk becomes one byte", kEmoji + u'a', 2}),
    [](const auto& info) {
        // gtest test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. For example, "full-width punctuation" becomes "full_width_punctuation".
        std::string n = info.param.name;
        std::replace_if(
            n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
        return n;
    });

// cutToWidth keeps the longest head of whole characters within the byte budget. "中文" cut at 3
// keeps 中 (2 bytes) because 文 would need 4. The emoji pair counts as one byte, the one '?' it
// encodes to, so "x" plus the emoji fits in 2.
TEST(Gbk, CutNeverSplitsACharacter) {
    struct Case {
        QString text;
        int bytes;
        QString head;
    };
    const Case cases[] = {
        {QStringLiteral("中文"), 3, QStringLiteral("中")},  // the cut falls inside 文
        {QStringLiteral("中文"), 4, QStringLiteral("中文")},
        {QStringLiteral("a中b"), 2, QStringLiteral("a")},
        {QStringLiteral("a中b"), 3, QStringLiteral("a中")},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QStringLiteral("中"), 1, QStringLiteral("")},
        {QStringLiteral("x") + kEmoji + u'y', 2, QStringLiteral("x") + kEmoji},  // pair kept whole
        {QStringLiteral("x") + kEmoji, 0, QStringLiteral("")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cutToWidth(c.text, c.bytes), c.head) << qPrintable(c.text) << " " << c.bytes;
    }
}

TEST(Gbk, EncodesAndDecodes) {
    // Bytes from an independent GBK encoder.
    EXPECT_EQ(toGbk(QStringLiteral("a中b")).toHex(), "61d6d062");
    EXPECT_EQ(toGbk(QStringLiteral("中文·")).toHex(), "d6d0cec4a1a4");
    // The emoji and the euro sign each encode to one '?'.
    EXPECT_EQ(toGbk(kEmoji + QStringLiteral("€")), "??");
    EXPECT_EQ(fromGbk(QByteArray::fromHex("61d6d062")), QStringLiteral("a中b"));
    // A lead byte without its trail, and a byte that starts nothing, each become one U+FFFD.
    EXPECT_EQ(fromGbk(QByteArray::fromHex("61ff62d6")), QStringLiteral("a\uFFFDb\uFFFD"));
    const QString mixed = QStringLiteral("仓库 Store 01：货品入库单");
    // Mixed ASCII, spaces and Chinese make the round trip unchanged.
    EXPECT_EQ(fromGbk(toGbk(mixed)), mixed);
}

TEST(Gbk, FindsTheFirstCharacterThatGbkWouldLose) {
    struct Case {
        const char* why;
        QString text;
        // A QChar index into the text, or -1 when every character can be encoded.
        qsizetype at;
    };
    const Case cases[] = {
        {"ASCII and Chinese travel", QStringLiteral("A00001 圆钢φ20·"), -1},
        {"empty", QString(), -1},
        {"an emoji after a name", QStringLiteral("圆钢") + kEmoji, 2},
        {"the euro sign has no GBK code", QStringLiteral("a€b"), 1},
        {"a lone surrogate", QStringLiteral("ab") + QChar(0xD83D), 2},
        {"the replacement character", QStringLiteral("x\uFFFD"), 1},
        {"the first of two", QStringLiteral("甲") + kEmoji + QStringLiteral("€"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The emoji after two Chinese characters is reported at index 2. U+FFFD counts as lost, as
        // does a lone surrogate.
        EXPECT_EQ(firstNonGbk(c.text), c.at);
        // Exactly the texts it accepts come back from GBK as they were.
        EXPECT_EQ(fromGbk(toGbk(c.text)) == c.text, c.at < 0);
    }
}

TEST(Gbk, SortsChineseNamesInGbkOrder) {
    QStringList names = {QStringLiteral("中国"), QStringLiteral("啊"),   QStringLiteral("张三"),
                         QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵六"),
                         QStringLiteral("阿明")};
    // GBK puts the common characters in pinyin order; Unicode order would start with 中国.
    const QStringList gbkOrder = {QStringLiteral("啊"),   QStringLiteral("阿明"),
                                  QStringLiteral("李四"), QStringLiteral("王五"),
                                  QStringLiteral("张三"), QStringLiteral("赵六"),
                                  QStringLiteral("中国")};
    QStringList unicodeSorted = names;
    std::sort(unicodeSorted.begin(), unicodeSorted.end());
    // Makes sure the expected order differs from plain QString order, so a plain compare could not
    // pass this test.
    ASSERT_NE(unicodeSorted, gbkOrder);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return compareGbk(a, b) < 0; });
    EXPECT_EQ(names, gbkOrder);
}

TEST(Gbk, ComparatorAgreesWithItsKeys) {
    const QStringList texts = {QStringLiteral(""),
                               QStringLiteral("a"),
                               QStringLiteral("ab"),
                               QStringLiteral("aB"),
                               QStringLiteral("b"),
                               QStringLiteral("中"),
                               QStringLiteral("中a"),
                               QStringLiteral("a中"),
                               QStringLiteral("~"),
                               QStringLiteral("?"),
                               kEmoji,
                               QStringLiteral("x") + kEmoji,
                               QStringLiteral("x?"),
                               QStringLiteral("啊"),
                               QStringLiteral("z")};
    // Turns any comparator result into -1, 0 or 1 so results of different sizes can be compared.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    // The key is built after four bytes already in the buffer and then cut out again, so
    // appendGbkKey must append and leave those bytes alone.
    auto key = [](const QString& text) {  // appended behind other bytes, as a sort keeps them
        QByteArray bytes("head");
        appendGbkKey(text, bytes);
        return bytes.mid(4);
    };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            EXPECT_EQ(sign(compareGbk(a, b)), sign(compareGbkKeys(key(a), key(b))))
                << qPrintable(a) << " vs " << qPrintable(b);
            // Also checks that swapping the two texts flips the sign.
            EXPECT_EQ(sign(compareGbk(a, b)), -sign(compareGbk(b, a)));
        }
    }
    // Bytes, not characters: ASCII sorts before every Chinese character, a head before its text.
    EXPECT_LT(compareGbk(QStringLiteral("z"), QStringLiteral("啊")), 0);
    EXPECT_LT(compareGbk(QStringLiteral("中"), QStringLiteral("中a")), 0);
}

// The database's collation reads texts where they lie: UTF-16 at any address, or UTF-8 bytes.
// Every way in gives the one order, byte by byte in GBK.
TEST(Gbk, TheCollationOrdersTextsAsTheyLieInGbkOrder) {
    const struct {
        const char* what;
        QString a;
        QString b;
        int order;  // sign of a against b
    } cases[] = {
        {"ASCII", "a", "b", -1},
        {"empty texts", "", "", 0},
        {"empty first", "", "a", -1},
        {"ASCII before every Chinese character", "z", "啊", -1},
        {"a head before its text", "中", "中a", -1},
        {"equal heads, then GBK", "中国", "中华", -1},
        {"GBK, not Unicode order", "张三", "李四", 1},
        {"GBK, not Unicode order, one code apart", "阿", "巴", -1},
        {"equal Chinese heads, then ASCII", "圆钢a", "圆钢b", -1},
        {"a character GBK cannot hold is '?'", "Ä", "?", 0},
        {"and sorts as '?' does", "Ä", "@", -1},
        {"outside the BMP is one '?'", kEmoji, "?", 0},
        {"not two", kEmoji, "??", -1},
        {"two such characters alike", kEmoji, QString::fromUtf8("😁"), 0},
        {"after a common head", "x" + kEmoji, "x啊", -1},
        {"a lone surrogate is '?'", QString(QChar(0xD800)), "?", 0},
        {"a lone surrogate before a character", QString(QChar(0xDC00)) + "a", "?b", -1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    // The text's UTF-16 at an odd address: a byte before it.
    auto odd = [](const QString& s) {
        QByteArray buffer(1, '\0');
        buffer.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        return buffer;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sign(compareGbk(c.a, c.b)), c.order);
        EXPECT_EQ(sign(compareGbk(c.b, c.a)), -c.order);
        const QByteArray oa = odd(c.a);
        const QByteArray ob = odd(c.b);
        const qsizetype na = c.a.size() * 2;
        const qsizetype nb = c.b.size() * 2;
        EXPECT_EQ(sign(compareGbkUtf16(oa.constData() + 1, na, ob.constData() + 1, nb)), c.order);
        // Mixes aligned and unaligned inputs on either side.
        EXPECT_EQ(sign(compareGbkUtf16(c.a.utf16(), na, ob.constData() + 1, nb)), c.order);
        EXPECT_EQ(sign(compareGbkUtf16(oa.constData() + 1, na, c.b.utf16(), nb)), c.order);
        // An odd byte left over is no character.
        EXPECT_EQ(sign(compareGbkUtf16(oa.constData() + 1, na, ob.constData() + 1, nb + 1)),
                  sign(compareGbkUtf16(oa.constData() + 1, na, ob.constData() + 1, nb)));
        const QByteArray ua = c.a.toUtf8();
        const QByteArray ub = c.b.toUtf8();
        // UTF-8 input must give the same order as the QString and UTF-16 forms.
        EXPECT_EQ(sign(compareGbkUtf8(ua.constData(), ua.size(), ub.constData(), ub.size())),
                  c.order);
    }
}

// UTF-8 that is not plain (broken, overlong, surrogates, marks) orders as the text a decoder
// makes of it.
TEST(Gbk, TheCollationReadsBrokenUtf8AsItsDecodedText) {
    // Each entry is compared with every other, including itself. The BOM entry joins two literals
    // into one text (BOM then "a"). The explicit length keeps the embedded NUL of "a\0b", which a
    // plain literal would end at.
    const QByteArray texts[] = {
        "",
        "a",
        "?",
        "??",
        "\xFF",
        "a\xFF",
        "\xE4\xB8",
        "\xE4\xB8\xAD",
        "\xE4\xB8\xADx",
        "\xE4\xB8x",
        "\xC0\xAF",
        "/",
        "\xED\xA0\x80",
        "\xEF\xBB\xBF"
        "a",
        "\xEF\xBF\xBE",
        "\xF4\x90\x80\x80",
        "\xF0\x9F\x98\x80",
        QByteArray("a\0b", 3),
        "\x80\x80",
        "\xE5\x95\x8A",
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QByteArray& a : texts) {
        for (const QByteArray& b : texts) {
            // The expected order comes from Qt's own UTF-8 decoding, so compareGbkUtf8 must treat
            // broken bytes the way QString::fromUtf8 does.
            EXPECT_EQ(sign(compareGbkUtf8(a.constData(), a.size(), b.constData(), b.size())),
                      sign(compareGbk(QString::fromUtf8(a), QString::fromUtf8(b))))
                << a.toHex().constData() << " vs " << b.toHex().constData();
        }
    }
}

TEST(GbkFile, ReadsCrLfAndLfAndWritesCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Mixes a CRLF end, a bare LF that makes an empty line, and a last line with no end.
        f.write(toGbk(QStringLiteral("第一行")) + "\r\n" + "\n" + toGbk(QStringLiteral("第三行")) +
                "\n" + "last");
    }
    QStringList lines;
    ASSERT_TRUE(readGbkLines(path, &lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("第一行"), QStringLiteral(""),
                                  QStringLiteral("第三行"), QStringLiteral("last")}));

    ASSERT_TRUE(
        writeGbkLines(path, {QStringLiteral("甲"), QStringLiteral(""), QStringLiteral("b")}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Writing ends every line with CRLF, the last line included.
    EXPECT_EQ(f.readAll(), toGbk(QStringLiteral("甲")) + "\r\n\r\nb\r\n");

    // A line GBK cannot hold is refused, and the file keeps what it held: no '?' is written.
    for (const QString& bad : {QStringLiteral("圆钢") + kEmoji, QStringLiteral("价格€")}) {
        EXPECT_FALSE(writeGbkLines(path, {QStringLiteral("甲"), bad}));
        // Rereads the still-open file from its start to compare with what it held before.
        ASSERT_TRUE(f.seek(0));
        EXPECT_EQ(f.readAll(), toGbk(QStringLiteral("甲")) + "\r\n\r\nb\r\n");
    }
    EXPECT_FALSE(writeGbkLines(dir.filePath(QStringLiteral("new.txt")), {kEmoji}));
    // A refused write to a new path creates no file at all.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.txt"))));

    EXPECT_FALSE(readGbkLines(dir.filePath(QStringLiteral("missing.txt")), &lines));
    // Fails for a missing folder even with no lines to write.
    EXPECT_FALSE(writeGbkLines(dir.filePath(QStringLiteral("no/such/folder.txt")), {}));
}

}  // namespace

namespace {

// A file that is UTF-8 throughout with more than ASCII; GBK files of Chinese names are not.
TEST(GbkFile, TellsUtf8BeyondAsciiFromGbk) {
    // True only for valid UTF-8 that holds at least one non-ASCII byte; a byte order mark counts.
    // Plain ASCII, GBK, a cut-off sequence, an overlong form and an encoded surrogate all answer
    // false.
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"ASCII alone", "A00001\t\tbolt\r\n", false},
        {"Chinese in UTF-8", QStringLiteral("A00001\t钢板\r\n").toUtf8(), true},
        {"a sign in UTF-8", QStringLiteral("Φ20").toUtf8(), true},
        {"a byte order mark before ASCII",
         "\xef\xbb\xbf"
         "A00001",
         true},
        {"Chinese in GBK", toGbk(QStringLiteral("A00001\t钢板\t圆钢\t螺丝\r\n")), false},
        {"a sequence cut off at the end", QStringLiteral("钢").toUtf8().left(2), false},
        {"an overlong form", "\xc0\x80", false},
        {"a surrogate", "\xed\xa0\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isUtf8BeyondAscii(c.bytes), c.utf8) << c.what;
    }
}

}  // namespace
