#pragma once

// Whether this machine has what the network edition needs to reach its server, asked before a
// connection is tried, so that a missing piece is named rather than read from a driver's error.

#include <QString>

namespace dulo::db {

// The ODBC driver that the network edition's connect string names, as Debian's package
// registers it with the driver manager.
inline constexpr const char* kServerOdbcDriver = "PostgreSQL Unicode";

enum class ServerDriver {
    Installed,
    NoQtOdbcDriver,  // Qt's ODBC plugin (QODBC) is missing
    NoOdbcDriver,    // the driver manager knows no driver kServerOdbcDriver
    NoDriverFile,    // it is registered, but the library file it names is not there
};

// What this machine has of it; for NoDriverFile `file` (optional) gets the missing file.
[[nodiscard]] ServerDriver serverDriver(QString* file = nullptr);

}  // namespace dulo::db
