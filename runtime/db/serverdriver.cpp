#include "runtime/db/serverdriver.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace dulo::db {

namespace {

// Whether the driver manager lists a driver of that name (its odbcinst.ini, as the connection
// would read it); `library` gets the file its Driver entry names.
bool odbcDriverRegistered(const char* name, QString* library) {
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
        // The attributes are pairs "key=value", each ended by a nul, the list by another.
        for (const char* pair = reinterpret_cast<const char*>(attributes);
             found && pair < reinterpret_cast<const char*>(attributes) + attributesLength &&
             *pair != '\0';
             pair += std::strlen(pair) + 1) {
            if (qstrnicmp(pair, "Driver=", 7) == 0) {
                *library = QString::fromLocal8Bit(pair + 7).trimmed();
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

}  // namespace

ServerDriver serverDriver(QString* file) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        return ServerDriver::NoQtOdbcDriver;
    }
    QString library;
    if (!odbcDriverRegistered(kServerOdbcDriver, &library)) {
        return ServerDriver::NoOdbcDriver;
    }
    // A bare name is looked for by the system's loader; a path must be there.
    if (QDir::isAbsolutePath(library) && !QFileInfo::exists(library)) {
        if (file != nullptr) {
            *file = library;
        }
        return ServerDriver::NoDriverFile;
    }
    return ServerDriver::Installed;
}

}  // namespace dulo::db
