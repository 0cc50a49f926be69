/*
 * Reads and writes dulo.ini of a working folder through sys::Settings, using keys under "dulo/";
 * an empty folder means the current directory. Each getter returns the stored value or a default.
 * writeDefaults writes every key in one call.
 */
#include "client/schema/settings.h"

#include <QDir>
#include <QLibraryInfo>

namespace dulo::schema {

namespace {

const QString kUserName = QStringLiteral("dulo/username");
const QString kAppClass = QStringLiteral("dulo/appclass");
const QString kDbPassword = QStringLiteral("dulo/dbpassword");
const QString kRuntimeUrl = QStringLiteral("dulo/runtime_url");
const QString kRuntimeFolder1 = QStringLiteral("dulo/runtime_folder1");
const QString kRuntimeFolder2 = QStringLiteral("dulo/runtime_folder2");

QString defaultAppClass() {
    return QStringLiteral("单机版");
}

QString iniPath(const QString& folder) {
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder)
        .filePath(QString::fromLatin1(Settings::kFileName));
}

}  // namespace

Settings::Settings(const QString& folder) : ini_(iniPath(folder)) {}

QString Settings::userName() const {
    return ini_.value(kUserName, QStringLiteral(""));
}

QString Settings::appClass() const {
    // A stored but empty value is treated like a missing one, falling back to the standalone
    // label.
    const QString v = ini_.value(kAppClass, QString());
    return v.isEmpty() ? defaultAppClass() : v;
}

QString Settings::databasePassword() const {
    return ini_.value(kDbPassword, QStringLiteral(""));
}

QString Settings::runtimeDownloadUrl() const {
    return ini_.value(kRuntimeUrl, QStringLiteral(""));
}

QStringList Settings::runtimeFolders() const {
    const QStringList defaults = defaultRuntimeFolders();
    // The two folders fall back independently; defaultRuntimeFolders always returns two entries,
    // so indexes 0 and 1 exist.
    return {ini_.value(kRuntimeFolder1, defaults[0]), ini_.value(kRuntimeFolder2, defaults[1])};
}

QStringList Settings::defaultRuntimeFolders() {
    // Both defaults lie below the plugin path of the running Qt installation.
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    return {plugins.filePath(QStringLiteral("sqldrivers")),
            plugins.filePath(QStringLiteral("platforms"))};
}

bool Settings::writeDefaults(const QString& folder) {
    const QStringList folders = defaultRuntimeFolders();
    // Overwrites all six keys, clearing the user name, password and download address; the result
    // of the single write is returned.
    return sys::Settings(iniPath(folder))
        .write({{kUserName, QStringLiteral("")},
                {kAppClass, defaultAppClass()},
                {kDbPassword, QStringLiteral("")},
                {kRuntimeUrl, QStringLiteral("")},
                {kRuntimeFolder1, folders[0]},
                {kRuntimeFolder2, folders[1]}});
}

}  // namespace dulo::schema
