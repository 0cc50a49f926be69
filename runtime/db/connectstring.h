#pragma once

// The connect string of a DBParm, read and written: pure functions, no connection.
//
// The data source `dulo` is the file dulo.db of the working folder:
// "ConnectString='DSN=dulo;UID=dba;PWD=…'". A connect string that names a DRIVER instead reaches
// the network edition's server (PostgreSQL through ODBC):
// "ConnectString='DRIVER={PostgreSQL Unicode};SERVER=…;PORT=…;DATABASE=…;UID=…;PWD=…'".

#include <QHash>
#include <QString>

namespace dulo::db {

// A value as it goes into a connect string ("PWD=" + quoteConnectValue(password)): in braces,
// each "}" doubled, so that whatever it holds stays one value and adds or changes no key.
[[nodiscard]] QString quoteConnectValue(const QString& value);

// The DBParm that reaches the network edition's database `database` on the PostgreSQL server
// at `host`:`port` as `user`, every value braced.
[[nodiscard]] QString serverConnectString(const QString& host, int port, const QString& database,
                                          const QString& user, const QString& password);

// The pairs of "ConnectString='DSN=…;UID=…;PWD=…'" in a DBParm, keys in capitals, values in
// braces read back as quoteConnectValue wrote them; the first value of a key counts. Empty when
// there is no connect string or it is malformed.
[[nodiscard]] QHash<QString, QString> connectStringValues(const QString& dbParm);

// Whether the pairs name the server (a DRIVER) rather than a data source of the working folder.
[[nodiscard]] bool namesServer(const QHash<QString, QString>& pairs);

// The database file of the data source the pairs name (DSN=x is x.db in `folder`), absolute;
// empty, with `error` set, when they name none or a user the embedded database does not have.
[[nodiscard]] QString dataSourceFile(const QHash<QString, QString>& pairs, const QString& folder,
                                     QString* error);

// Whether a name that the server's connect string carries as it stands (the server's address,
// the database, the user) can go there: it holds none of the characters that would end its pair
// or open another (kRefusedInConnectName), and no blank at either end, which the driver would
// drop. The one rule for the settings that name the server and for the connection itself.
[[nodiscard]] bool fitsConnectName(const QString& name);
// The characters refused in such a name, as the operator is told them.
inline constexpr char kRefusedInConnectName[] = "; { } =";

namespace server {

// The ODBC connect string for the server that a connect string's pairs name (DRIVER, SERVER,
// PORT, DATABASE, UID, PWD; nothing else passes), every value in braces, with the options the
// program relies on: among them a bounded connect and TCP keepalive, after the time a call may
// take (callBoundMs of `busyMs`). Empty, with `error` set, when a pair it needs is missing.
[[nodiscard]] QString odbcConnectString(const QHash<QString, QString>& pairs, int busyMs,
                                        QString* error);

}  // namespace server

}  // namespace dulo::db
