#pragma once
// The operators' accounts as the administration windows see them: who the administrator is,
// and the password a new operator starts with.

#include <QString>

namespace dulo::client {

// The operator whose name is this administers the system.
inline const QString kAdministrator = QStringLiteral("超级用户");

// Whether the logged-in operator is the administrator.
[[nodiscard]] bool isAdministrator();

// gc_init_pswd: the password a new operator receives, from the working folder's dulo.ini
// (key init_password of group [dulo]); "QJV" when none is set.
[[nodiscard]] QString initialPassword();

}  // namespace dulo::client
