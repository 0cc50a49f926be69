#include "runtime/db/serverdriver.h"

#include <QSqlDatabase>

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace dulo::db {

namespace {

// Whether the driver manager lists a driver of that name (its odbcinst.ini, as the connection
// would read it).
bool odbcDriverRegistered(const char* name) {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        return false;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR description[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (!found &&
           SQL_SUCCEEDED(SQLDrivers(env, direction, description, SQLSMALLINT(sizeof description),
                                    &descriptionLength, attributes, SQLSMALLINT(sizeof attributes),
                                    &attributesLength))) {
        found = std::strcmp(reinterpret_cast<const char*>(description), name) == 0;
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

}  // namespace

ServerDriver serverDriver() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        return ServerDriver::NoQtOdbcDriver;
    }
    if (!odbcDriverRegistered(kServerOdbcDriver)) {
        return ServerDriver::NoOdbcDriver;
    }
    return ServerDriver::Installed;
}

}  // namespace dulo::db
