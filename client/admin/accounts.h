#pragma once
// The operators' accounts as the administration windows see them: the password a new operator
// starts with.

#include <QString>

namespace dulo::client {

// gc_init_pswd: the password a new operator receives, from the working folder's dulo.ini
// (key init_password of group [dulo]); "QJV" when none is set.
[[nodiscard]] QString initialPassword();

// initialPassword() as it is in force, and where it comes from, in the administrator's words.
[[nodiscard]] QString initialPasswordSource();

}  // namespace dulo::client
