#include "client/password/password.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// PBKDF2-HMAC-SHA256 of the GBK bytes of "库房1", salt 00112233445566778899aabbccddeeff,
// 1000 iterations, computed with an independent implementation.
const QString kVector = QStringLiteral(
    "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$"
    "db19821f1c71e66a4409477021267ad32e0fd161d6c976a418bd8d939f2ed1f0");

TEST(Password, HashesTheGbkBytesAsTheStandardDerivationDoes) {
    EXPECT_EQ(
        dulo::client::passwordHash(QStringLiteral("库房1"),
                                   QByteArray::fromHex("00112233445566778899aabbccddeeff"), 1000),
        kVector);
    EXPECT_TRUE(gf_password_check(QStringLiteral("库房1"), kVector));
    EXPECT_FALSE(gf_password_check(QStringLiteral("库房2"), kVector));
    EXPECT_FALSE(gf_password_check(QStringLiteral(""), kVector));
}

TEST(Password, NewHashesUseAFreshSaltAndTheFullCount) {
    const QString a = gf_password_hash(QStringLiteral("QJV"));
    const QString b = gf_password_hash(QStringLiteral("QJV"));
    const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$100000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    EXPECT_TRUE(form.match(a).hasMatch()) << qPrintable(a);
    EXPECT_LE(a.size(), 119);
    EXPECT_NE(a.section(u'$', 2, 2), b.section(u'$', 2, 2));
    EXPECT_TRUE(gf_password_check(QStringLiteral("QJV"), a));
    EXPECT_TRUE(gf_password_check(QStringLiteral("QJV"), b));
    EXPECT_FALSE(gf_password_check(QStringLiteral("qjv"), a));
}

TEST(Password, PlainValuesCompareExactly) {
    struct Case {
        QString typed;
        QString stored;
        bool match;
    };
    const Case cases[] = {
        {QStringLiteral("ABC"), QStringLiteral("ABC"), true},
        {QStringLiteral("库房"), QStringLiteral("库房"), true},
        {QStringLiteral("abc"), QStringLiteral("ABC"), false},  // letter case counts
        {QStringLiteral("ABC"), QStringLiteral("ABC "), false},
        {QStringLiteral(""), QStringLiteral(""), false},  // no stored value never matches
        {QStringLiteral(""), QString(), false},
        {QStringLiteral("pbkdf2"), QStringLiteral("pbkdf2"), true},  // not the hashed form's start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gf_password_check(c.typed, c.stored), c.match)
            << qPrintable(c.typed) << " / " << qPrintable(c.stored);
    }
}

TEST(Password, MalformedHashedFormsNeverMatch) {
    const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
    const QString digest = kVector.section(u'$', 3, 3);
    const QString cases[] = {
        QStringLiteral("pbkdf2-sha256$"),
        QStringLiteral("pbkdf2-sha256$1000$") + salt,
        QStringLiteral("pbkdf2-sha256$1000$%1$%2$").arg(salt, digest),
        QStringLiteral("pbkdf2-sha256$01000$%1$%2").arg(salt, digest),
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(salt, digest),
        QStringLiteral("pbkdf2-sha256$+1000$%1$%2").arg(salt, digest),
        QStringLiteral("pbkdf2-sha256$99999999$%1$%2").arg(salt, digest),  // absurd count
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt.toUpper(), digest),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt, digest.toUpper()),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt.left(30), digest),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt, digest.left(62)),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(salt, digest.left(63) + u'g'),
    };
    for (const QString& stored : cases) {
        EXPECT_FALSE(gf_password_check(QStringLiteral("库房1"), stored)) << qPrintable(stored);
        EXPECT_FALSE(gf_password_check(stored, stored)) << qPrintable(stored);
    }
}

// A character GBK cannot hold would be hashed as "?", like every other such character: it is
// refused by name where a password is set, and a typed password holding one never matches,
// while the values stored before keep verifying.
TEST(Password, CharactersGbkCannotHoldAreRefusedAndNeverMatch) {
    struct Case {
        const char* password;
        const char* problem;  // "" when it can be set
    };
    const Case cases[] = {
        {"QJV", ""},
        {"", ""},
        {"库房1 ·", ""},
        {"ÄÖÜ", "密码中的字符“Ä”(U+00C4)无法保存,请换用其他字符"},
        {"A1ß", "密码中的字符“ß”(U+00DF)无法保存,请换用其他字符"},
        {"😀😀😀😀", "密码中的字符“😀”(U+1F600)无法保存,请换用其他字符"},
        {"K9ab", "密码中有小写字母“a”:登录时输入的字母都变成大写,这样的密码无法输入"},
        // GBK holds the pinyin ü, but not the capital the password fields turn it into.
        {"库ü", "密码中有小写字母“ü”:登录时输入的字母都变成大写,这样的密码无法输入"},
    };
    for (const Case& c : cases) {
        const QString password = QString::fromUtf8(c.password);
        EXPECT_EQ(dulo::client::passwordProblem(password), QString::fromUtf8(c.problem))
            << c.password;
    }
    EXPECT_EQ(dulo::client::passwordProblem(QString(QChar(0xD83D)) + u'A'),
              QStringLiteral("密码中的字符“%1”(U+D83D)无法保存,请换用其他字符").arg(QChar(0xD83D)))
        << "a lone surrogate";

    // What "ÄÖÜ" and "😀😀😀😀" were stored as: the hashes of their "?" forms.
    const QString threeMarks = gf_password_hash(QStringLiteral("???"));
    const QString fourMarks = gf_password_hash(QStringLiteral("????"));
    for (const char* typed : {"ÄÖÜ", "ÄÖ?", "😀😀😀😀", "🙂🙂🙂🙂"}) {
        const QString t = QString::fromUtf8(typed);
        EXPECT_FALSE(gf_password_check(t, threeMarks)) << typed;
        EXPECT_FALSE(gf_password_check(t, fourMarks)) << typed;
        EXPECT_FALSE(gf_password_check(t, t)) << typed << " as a plain value";
    }
    EXPECT_TRUE(gf_password_check(QStringLiteral("???"), threeMarks)) << "stored hashes verify";
    EXPECT_TRUE(gf_password_check(QStringLiteral("????"), fourMarks));
}

}  // namespace
