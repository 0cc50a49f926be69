#pragma once

// The stored form of the operators' passwords (operators.op_pswd). Passwords are written only
// through gf_password_hash and tested only through gf_password_check.
//
// Hashed form: "pbkdf2-sha256$<count>$<salt: 32 lowercase hex>$<digest: 64 lowercase hex>",
// PBKDF2-HMAC-SHA256 over the password's GBK bytes. Any other text is a plain password.

#include <QString>

// A new hashed form of as_password, with a fresh random salt and 100000 iterations.
[[nodiscard]] QString gf_password_hash(const QString& as_password);

// True when as_password is the password as_stored holds. A hashed form is derived again with
// its own salt and count and compared in constant time; a plain form is compared exactly. A
// null or empty as_stored, a text that starts like the hashed form but is malformed, and a
// password with a character GBK cannot hold never match.
[[nodiscard]] bool gf_password_check(const QString& as_password, const QString& as_stored);

namespace dulo::client {

// Why `password` cannot be set, for the operator's box; empty when it can. The hash is taken
// over GBK bytes, where every character GBK cannot hold would become the same "?" and open the
// account to any other such character: such a character is refused, named. So is a small
// letter: the password fields turn typed letters into capitals, so it could never be typed.
// An empty password is not refused here.
[[nodiscard]] QString passwordProblem(const QString& password);

// The hashed form for a given salt and count (what gf_password_hash stores).
[[nodiscard]] QString passwordHash(const QString& password, const QByteArray& salt, int iterations);

inline constexpr int kPasswordIterations = 100000;
// The highest count a stored value may carry (seven digits): a larger one would let one row
// stall every login.
inline constexpr int kMaxPasswordIterations = 9999999;

}  // namespace dulo::client
