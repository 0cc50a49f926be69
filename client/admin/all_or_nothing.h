#pragma once
// Statements that take effect together or not at all.

#include <QList>
#include <QString>
#include <utility>

#include "runtime/db/transaction.h"

namespace dulo::client {

// Runs every statement, in order, in one transaction: all of them take effect or none does.
// Every statement runs even after one has failed. Answers the index of the first statement that
// failed, of the list's size when the commit failed, or -1 when everything was committed.
[[nodiscard]] int runAllOrNothing(db::Transaction& sqlca,
                                  const QList<std::pair<QString, db::Values>>& statements);

}  // namespace dulo::client
