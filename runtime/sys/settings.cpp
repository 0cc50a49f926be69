#include "runtime/sys/settings.h"

#include <QDir>
#include <QLibraryInfo>
#include <QSettings>

namespace dulo::sys {

namespace {

constexpr const char* kUserName = "dulo/username";
constexpr const char* kAppClass = "dulo/appclass";
constexpr const char* kDbPassword = "dulo/dbpassword";
constexpr const char* kRuntimeUrl = "dulo/runtime_url";
constexpr const char* kRuntimeFolder1 = "dulo/runtime_folder1";
constexpr const char* kRuntimeFolder2 = "dulo/runtime_folder2";

QString defaultAppClass() {
    return QStringLiteral("单机版");
}

}  // namespace

Settings::Settings(const QString& folder)
    : path_(QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(kFileName)) {}

QString Settings::value(const char* key, const QString& fallback) const {
    const QSettings ini(path_, QSettings::IniFormat);
    const QVariant v = ini.value(key);
    return v.isValid() ? v.toString() : fallback;
}

QString Settings::userName() const {
    return value(kUserName, QStringLiteral(""));
}

QString Settings::appClass() const {
    const QString v = value(kAppClass, QString());
    return v.isEmpty() ? defaultAppClass() : v;
}

QString Settings::databasePassword() const {
    return value(kDbPassword, QStringLiteral(""));
}

QString Settings::runtimeDownloadUrl() const {
    return value(kRuntimeUrl, QStringLiteral(""));
}

QStringList Settings::runtimeFolders() const {
    const QStringList defaults = defaultRuntimeFolders();
    return {value(kRuntimeFolder1, defaults[0]), value(kRuntimeFolder2, defaults[1])};
}

QStringList Settings::defaultRuntimeFolders() {
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    return {plugins.filePath(QStringLiteral("sqldrivers")),
            plugins.filePath(QStringLiteral("platforms"))};
}

bool Settings::writeDefaults(const QString& folder) {
    QSettings ini(QDir(folder).filePath(kFileName), QSettings::IniFormat);
    const QStringList folders = defaultRuntimeFolders();
    ini.setValue(kUserName, QStringLiteral(""));
    ini.setValue(kAppClass, defaultAppClass());
    ini.setValue(kDbPassword, QStringLiteral(""));
    ini.setValue(kRuntimeUrl, QStringLiteral(""));
    ini.setValue(kRuntimeFolder1, folders[0]);
    ini.setValue(kRuntimeFolder2, folders[1]);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

}  // namespace dulo::sys
