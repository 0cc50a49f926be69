#pragma once

#include <QString>

#include "client/settings/settings.h"

namespace dulo::schema {

// A first password for the administrator: `length` capitals and digits from a secure random
// source (typed letters turn into capitals at the login, so no small letters), without those
// that read alike on paper: O and 0, I and 1.
[[nodiscard]] QString generatePassword(int length = 8);

// Makes the working folder `folder` (and the folder itself when missing): the delivered
// database and the installation files (installClientFiles) with the enterprise name
// `enterprise`. Refuses a folder that already has a database or holds anything but an earlier
// working folder, an empty enterprise name and a first password that cannot be typed at the
// login. False with `error` set, in words for the store keeper; a failure midway (a full disk)
// takes away what it made, the database first of all, so that the folder can be tried again.
[[nodiscard]] bool installWorkingFolder(const QString& folder, const QString& enterprise,
                                        const QString& adminPassword, const QString& filesFolder,
                                        QString* error);

// What every working folder holds besides the database: dulo.ini with the default settings (an
// existing one is kept) and the enterprise name, every file below `filesFolder` when that
// folder exists, and the empty folder backup/. Makes `folder` when it is missing. False with
// `error` set.
[[nodiscard]] bool installClientFiles(const QString& folder, const QString& enterprise,
                                      const QString& filesFolder, QString* error);

// Makes the working folder of a network client once its server is ready
// (readyServerDatabase): the installation files (installClientFiles) and the settings that send
// the client to `server` (the password kept in dulo.ini, which only its owner can read). A
// folder installed so before gets the new server. Refuses, before the server is asked, what
// installWorkingFolder refuses of the folder and the enterprise name. `made` tells whether the
// server's database was made here (with `adminPassword` for the administrator), also when the
// folder failed afterwards. False with `error` set; what was made in the folder is taken away.
[[nodiscard]] bool installNetworkFolder(const QString& folder, const QString& enterprise,
                                        const client::ServerSettings& server,
                                        const QString& adminPassword, const QString& filesFolder,
                                        bool* made, QString* error);

// The network edition's database on its server (see createServerDatabase), after the same
// password checks as the working folder's. The working folder of each client then needs only
// its settings (client::Settings::writeServer) and the installation files.
[[nodiscard]] bool installServerDatabase(const client::ServerSettings& server,
                                         const QString& adminPassword, QString* error);

// Readies the network edition's database for a new client: a database that already holds the
// program's tables (another client was installed before) is used as it is; otherwise it is made
// with installServerDatabase. A machine without the ODBC drivers is told so before anything.
// Afterwards the database must connect with the program's tables. `made` tells whether it was made
// here. False with `error` set.
[[nodiscard]] bool readyServerDatabase(const client::ServerSettings& server,
                                       const QString& adminPassword, bool* made, QString* error);

}  // namespace dulo::schema
