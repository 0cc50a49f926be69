#include "client/schema/install.h"

#include "client/schema/delivered.h"
#include "client/schema/settings.h"
#include "runtime/db/transaction.h"
#include "runtime/sys/files.h"
#include "runtime/sys/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <openssl/rand.h>

namespace dulo::schema {

namespace {

bool makeFolder(const QString& path, QString* error) {
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("Cannot make the folder %1").arg(path);
        return false;
    }
    return true;
}

// An installation never touches a folder that has a database: its records would be lost or
// left behind.
bool holdsDatabase(const QDir& dir, QString* error) {
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("dulo.db")))) {
        return false;
    }
    *error =
        QStringLiteral("%1 already holds a database; nothing was changed").arg(dir.absolutePath());
    return true;
}

}  // namespace

QString generatePassword(int length) {
    static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kCount = sizeof kSymbols - 1;
    constexpr int kLimit =
        256 - 256 % kCount;  // rejecting the rest keeps every symbol equally likely
    QString password;
    while (password.size() < length) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) {
            qFatal("no secure random source for a password");
        }
        if (byte < kLimit) {
            password.append(QLatin1Char(kSymbols[byte % kCount]));
        }
    }
    return password;
}

QString passwordProblem(const QString& password) {
    if (password.isEmpty()) {
        return QStringLiteral("the password is empty");
    }
    if (password != password.toUpper()) {
        return QStringLiteral(
            "the password has small letters, which cannot be typed at the "
            "login (it turns typed letters into capitals)");
    }
    return {};
}

bool installWorkingFolder(const QString& folder, const QString& adminPassword,
                          const QString& filesFolder, QString* error) {
    const QDir dir(folder);
    if (holdsDatabase(dir, error)) {
        return false;
    }
    if (const QString problem = passwordProblem(adminPassword); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    if (!makeFolder(dir.absolutePath(), error)) {
        return false;
    }
    if (!createDeliveredDatabase(folder, adminPassword, error)) {
        return false;
    }
    return installClientFiles(folder, filesFolder, error);
}

bool installClientFiles(const QString& folder, const QString& filesFolder, QString* error) {
    const QDir dir(folder);
    if (!makeFolder(dir.absolutePath(), error)) {
        return false;
    }
    if (!QFileInfo::exists(dir.filePath(QString::fromLatin1(Settings::kFileName))) &&
        !Settings::writeDefaults(folder)) {
        *error = QStringLiteral("Cannot write the settings file in %1").arg(dir.absolutePath());
        return false;
    }
    if (!filesFolder.isEmpty() && QFileInfo(filesFolder).isDir()) {
        const QDir source(filesFolder);
        QDirIterator it(filesFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = source.relativeFilePath(file);
            const QString target = dir.filePath(relative);
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (sys::fileCopy(file, target, true) != 1) {
                *error = QStringLiteral("Cannot copy %1 to %2").arg(file, target);
                return false;
            }
        }
    }
    return makeFolder(dir.filePath(QStringLiteral("backup")), error);
}

bool installNetworkFolder(const QString& folder, const ServerSettings& server,
                          const QString& adminPassword, const QString& filesFolder, bool* made,
                          QString* error) {
    const QDir dir(folder);
    *made = false;
    if (holdsDatabase(dir, error)) {
        return false;
    }
    // The server first: a folder is only made for a server the client can work on.
    if (!readyServerDatabase(server, adminPassword, made, error)) {
        return false;
    }
    if (!installClientFiles(folder, filesFolder, error)) {
        return false;
    }
    // The edition label of the frame title and the About box goes with the server.
    if (!Settings::writeServer(folder, server) ||
        !sys::Settings(dir.filePath(QString::fromLatin1(Settings::kFileName)))
             .write({{QStringLiteral("dulo/appclass"), QStringLiteral("网络版")}})) {
        *error = QStringLiteral("Cannot write the settings file in %1").arg(dir.absolutePath());
        return false;
    }
    return true;
}

bool installServerDatabase(const ServerSettings& server, const QString& adminPassword,
                           QString* error) {
    if (const QString problem = passwordProblem(adminPassword); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    return createServerDatabase(server, adminPassword, error);
}

namespace {

// Connects to the network edition's database as the client does, tables checked.
int connectServer(const ServerSettings& server, QString* error) {
    db::Transaction t;
    t.setDbParm(db::serverConnectString(server.host, server.port, server.database, server.user,
                                        server.password));
    t.setRequiredTables(requiredTables());
    const int code = t.connect();
    *error = t.sqlErrText();
    return code;
}

}  // namespace

bool readyServerDatabase(const ServerSettings& server, const QString& adminPassword, bool* made,
                         QString* error) {
    *made = false;
    QString ignored;
    if (connectServer(server, &ignored) == 0) {
        return true;
    }
    if (!installServerDatabase(server, adminPassword, error)) {
        return false;
    }
    *made = true;
    return connectServer(server, error) == 0;
}

}  // namespace dulo::schema
