#pragma once

#include "client/settings/settings.h"

#include <QString>
#include <QStringList>

namespace dulo::db {
class Transaction;
}

namespace dulo::schema {

// The administrator of every installation.
inline constexpr const char* kAdminName = "超级用户";
// His op_id: below the numbers the operator window hands out (the highest number in use + 1
// and upwards), so it never meets one of them.
inline constexpr int kAdminId = 0;

// The statements that make the tables and the rows every installation starts with.
[[nodiscard]] QString schemaScript();
[[nodiscard]] QString deliveredScript();

// The statements of a script, split at each ";" outside quotes and comments, comments dropped.
[[nodiscard]] QStringList statementsOf(const QString& script);

// The tables of the schema: a database without any of them is not one of this system's.
[[nodiscard]] const QStringList& requiredTables();

// Makes the indexes of the schema that the database of `t` lacks: a database made by an earlier
// version gets the lookups added since. It stops at the first that cannot be made (`t` holds
// the error); the database then works as it is, only slower, until a later call.
void addMissingIndexes(db::Transaction& t);

// Makes the delivered database dulo.db in `folder`, the administrator's password stored in its
// hashed form. Refuses an empty password and an existing database; false with `error` set.
[[nodiscard]] bool createDeliveredDatabase(const QString& folder, const QString& adminPassword,
                                           QString* error);

// The statements of the network edition's tables and delivered rows, in the server's words,
// made from the two scripts above: one statement per entry.
[[nodiscard]] QStringList serverScript();

// Makes the network edition's database on the PostgreSQL server of `server`: the database
// itself when it is missing (in UTF-8 with byte order, which the user's right to create
// databases allows), then in one transaction the tables, the delivered rows and the
// administrator with his password in its hashed form. Refuses an empty password, a database
// that already has any of the tables and one whose texts do not sort in byte order. False with
// `error` set; the server's password never appears in it.
[[nodiscard]] bool createServerDatabase(const client::ServerSettings& server,
                                        const QString& adminPassword, QString* error);

}  // namespace dulo::schema
