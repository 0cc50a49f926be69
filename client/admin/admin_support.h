#pragma once
// What the administration windows share: who the administrator is, and the installation's
// initial password of new operators.

#include <QList>
#include <QString>
#include <utility>

#include "runtime/db/transaction.h"

namespace dulo::client {

// The operator whose name is this administers the system.
inline const QString kAdministrator = QStringLiteral("超级用户");

// Whether the logged-in operator is the administrator.
[[nodiscard]] bool isAdministrator();

// gc_init_pswd: the password a new operator receives, from the working folder's dulo.ini
// (key init_password of group [dulo]); "QJV" when none is set.
[[nodiscard]] QString initialPassword();

// Runs every statement, in order, in one transaction: all of them take effect or none does.
// Every statement runs even after one has failed. Answers the index of the first statement that
// failed, of the list's size when the commit failed, or -1 when everything was committed.
[[nodiscard]] int runAllOrNothing(db::Transaction& sqlca,
                                  const QList<std::pair<QString, db::Values>>& statements);

}  // namespace dulo::client
