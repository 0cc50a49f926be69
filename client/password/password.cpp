/*
 * Stores and checks operator passwords. gf_password_hash draws a random salt and has passwordHash
 * join the iteration count, the salt hex and the hex of the PBKDF2 digest from derive.
 * gf_password_check splits such a text back into its parts and checks each one strictly. It then
 * derives again with the stored salt and count and compares the two digests in constant time; a
 * text without the prefix is compared as it stands. passwordProblem is a separate check on a new
 * password, made one character at a time.
 */
#include "client/password/password.h"

#include "runtime/text/gbk.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256$");
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

// The password enters as its GBK bytes, so the digest depends on that encoding. A failed OpenSSL
// call gives an empty array, not a 32-byte digest, and callers tell the two apart by size.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray bytes = dulo::text::toGbk(password);
    QByteArray digest(kDigestBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kDigestBytes,
                          reinterpret_cast<unsigned char*>(digest.data())) != 1) {
        return {};
    }
    return digest;
}

// Lowercase hex of exactly `bytes` bytes; an empty array for anything else.
QByteArray parseHex(const QString& text, int bytes) {
    // For example, a 16-byte salt must be exactly 32 characters. The loop refuses capitals, so
    // although fromHex would accept them, each byte array has only one accepted text form.
    if (text.size() != bytes * 2) {
        return {};
    }
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return {};
        }
    }
    return QByteArray::fromHex(text.toLatin1());
}

}  // namespace

namespace dulo::client {

// The count is written in plain decimal, with no leading zero for a positive value, which is the
// form gf_password_check requires. toHex gives lowercase, which parseHex requires.
QString passwordHash(const QString& password, const QByteArray& salt, int iterations) {
    return kPrefix + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toHex()) + u'$' +
           QString::fromLatin1(derive(password, salt, iterations).toHex());
}

QString passwordProblem(const QString& password) {
    // Character by character (a pair of surrogates is one), as the operator typed them.
    for (qsizetype i = 0; i < password.size();) {
        // A high surrogate that is not followed by a low one is taken alone, as a one-unit
        // character.
        const bool pair = password[i].isHighSurrogate() && i + 1 < password.size() &&
                          password[i + 1].isLowSurrogate();
        const QString character = password.mid(i, pair ? 2 : 1);
        i += character.size();
        if (text::firstNonGbk(character) >= 0) {
            // A pair gives its full code point; the hex is uppercased and padded to at least four
            // digits, so 0xE9 reads "00E9".
            const uint code =
                pair ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
            return QStringLiteral("密码中的字符“%1”(U+%2)无法保存,请换用其他字符")
                .arg(character, QString::number(code, 16).toUpper().rightJustified(4, u'0'));
        }
        // A character counts as a small letter when uppercasing changes it; digits, punctuation
        // and Chinese characters pass. The GBK test runs first, so a character failing both is
        // reported as one that cannot be saved.
        if (character.toUpper() != character) {
            return QStringLiteral(
                       "密码中有小写字母“%1”:登录时输入的字母都变成大写,这样的密码无法输入")
                .arg(character);
        }
    }
    return {};
}

}  // namespace dulo::client

QString gf_password_hash(const QString& as_password) {
    QByteArray salt(kSaltBytes, '\0');
    // qFatal ends the process, so a hash is never built on a salt that RAND_bytes did not fill.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) {
        qFatal("no secure random source for a password salt");
    }
    return dulo::client::passwordHash(as_password, salt, dulo::client::kPasswordIterations);
}

bool gf_password_check(const QString& as_password, const QString& as_stored) {
    // Such a password was never set (it is refused), and its hash would be that of "?".
    if (as_stored.isEmpty() || dulo::text::firstNonGbk(as_password) >= 0) {
        return false;
    }
    // Text without the prefix is a plain password, matched only by an identical string.
    if (!as_stored.startsWith(kPrefix)) {
        return as_password == as_stored;
    }
    // Exactly three parts (count, salt, digest) are needed; a missing part or an extra '$' fails.
    const QStringList parts = as_stored.mid(kPrefix.size()).split(u'$');
    if (parts.size() != 3) {
        return false;
    }
    const QString& count = parts[0];
    // At most seven digits, no leading zero and digits only. So toInt cannot overflow, "0" is
    // refused, and each count has one text form.
    if (count.isEmpty() || count.size() > 7 || count.front() == u'0') {
        return false;
    }
    for (const QChar c : count) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    const int iterations = count.toInt();
    const QByteArray salt = parseHex(parts[1], kSaltBytes);
    const QByteArray stored = parseHex(parts[2], kDigestBytes);
    // An empty array from parseHex marks a salt or digest of the wrong length or with a character
    // outside 0-9 and a-f.
    if (iterations < 1 || iterations > dulo::client::kMaxPasswordIterations || salt.isEmpty() ||
        stored.isEmpty()) {
        return false;
    }
    const QByteArray digest = derive(as_password, salt, iterations);
    // The size test catches a failed derivation before CRYPTO_memcmp reads 32 bytes. That compare
    // takes the same time wherever the bytes differ.
    return digest.size() == kDigestBytes &&
           CRYPTO_memcmp(digest.constData(), stored.constData(), kDigestBytes) == 0;
}
