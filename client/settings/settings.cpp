/*
 * Reads and writes the [dulo] keys of dulo.ini through sys::Settings: one instance bound to the
 * file for reading, and a fresh one built for each static writer. The getters fall back to
 * built-in defaults for missing keys. server() parses and checks the host, port and database
 * values, and connectionProblem() builds on engine() and server() to turn the first bad key into a
 * message for the operator that names the file and the key. Each writer passes only the key/value
 * pairs it sets.
 */
#include "client/settings/settings.h"

#include <QDir>
#include <QLibraryInfo>

#include "runtime/db/connectstring.h"

namespace dulo::client {

namespace {

// Keys are group/name pairs; connectionProblem shows the operator only the part after the slash as
// the key's name.
const QString kUserName = QStringLiteral("dulo/username");
const QString kAppClass = QStringLiteral("dulo/appclass");
const QString kDbPassword = QStringLiteral("dulo/dbpassword");
const QString kRuntimeUrl = QStringLiteral("dulo/runtime_url");
const QString kRuntimeFolder1 = QStringLiteral("dulo/runtime_folder1");
const QString kRuntimeFolder2 = QStringLiteral("dulo/runtime_folder2");
const QString kEngine = QStringLiteral("dulo/engine");
const QString kServerHost = QStringLiteral("dulo/server_host");
const QString kServerPort = QStringLiteral("dulo/server_port");
const QString kServerDatabase = QStringLiteral("dulo/server_database");
const QString kServerUser = QStringLiteral("dulo/server_user");

// Both appClass and writeDefaults use this, so the fallback on reading and the value written as
// the default are the same.
QString defaultAppClass() {
    return QStringLiteral("单机版");
}

// An empty folder means the process's current folder at the moment of the call; e.g. folder ""
// with current folder /opt/x gives /opt/x/dulo.ini.
QString iniPath(const QString& folder) {
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder)
        .filePath(QString::fromLatin1(Settings::kFileName));
}

}  // namespace

// The path is fixed when the object is built; every getter reads through this one instance.
Settings::Settings(const QString& folder) : ini_(iniPath(folder)) {}

QString Settings::userName() const {
    return ini_.value(kUserName, QStringLiteral(""));
}

QString Settings::appClass() const {
    // Reads with a null default so that an absent key and a present but empty one both fall back
    // to the built-in class.
    const QString v = ini_.value(kAppClass, QString());
    return v.isEmpty() ? defaultAppClass() : v;
}

QString Settings::databasePassword() const {
    return ini_.value(kDbPassword, QStringLiteral(""));
}

QString Settings::runtimeDownloadUrl() const {
    return ini_.value(kRuntimeUrl, QStringLiteral(""));
}

Settings::Engine Settings::engine() const {
    // Only "server", in any case and after trimming, selects the server; every other value, typos
    // included, reads as Embedded here, and connectionProblem is what reports an unknown value.
    const QString v = ini_.value(kEngine, QString()).trimmed();
    return v.compare(QLatin1String("server"), Qt::CaseInsensitive) == 0 ? Engine::Server
                                                                        : Engine::Embedded;
}

// Starts from the struct's defaults (port 5432, database "dulo") and overwrites only what the file
// supplies.
ServerSettings Settings::server() const {
    ServerSettings server;
    server.host = ini_.value(kServerHost, QString()).trimmed();
    const QString port = ini_.value(kServerPort, QString()).trimmed();
    // An absent or blank port keeps 5432; a present one that is not an integer from 1 to 65535
    // becomes 0, e.g. "70000" or "abc" give 0, which connectionProblem then reports.
    if (!port.isEmpty()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        server.port = ok && n > 0 && n < 65536 ? n : 0;
    }
    const QString database = ini_.value(kServerDatabase, QString()).trimmed();
    // An empty database key keeps the default name instead of becoming an empty name.
    if (!database.isEmpty()) {
        server.database = database;
    }
    server.user = ini_.value(kServerUser, QString()).trimmed();
    // The server password shares the dbpassword key with the embedded engine.
    server.password = databasePassword();
    return server;
}

QString Settings::connectionProblem() const {
    // Builds the message from the file path in native separators, the key without its group
    // (dulo/server_port gives server_port), and the complaint text.
    const auto problem = [this](const QString& key, const QString& what) {
        return QStringLiteral("设置文件 %1 中[dulo]节的 %2 %3。请改正后重新启动程序。")
            .arg(QDir::toNativeSeparators(ini_.filePath()), key.section(u'/', 1), what);
    };
    const QString engineText = ini_.value(kEngine, QString()).trimmed();
    // Empty, "embedded" or anything engine() reads as server counts as known; any other text is
    // the first problem reported.
    const bool knownEngine =
        engineText.isEmpty() ||
        engineText.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0 ||
        engine() == Engine::Server;
    if (!knownEngine) {
        return problem(kEngine,
                       QStringLiteral("的值“%1”无效:应为 embedded(本机的数据库文件)或 server"
                                      "(数据库服务器)")
                           .arg(engineText));
    }
    // The embedded engine needs no further keys, so nothing below is checked for it.
    if (engine() != Engine::Server) {
        return {};
    }
    const ServerSettings s = server();
    if (s.host.isEmpty()) {
        return problem(kServerHost, QStringLiteral("(数据库服务器的地址)没有填写"));
    }
    // A port of 0 comes only from a failed parse in server(); the message quotes the raw trimmed
    // text the operator wrote.
    if (s.port == 0) {
        return problem(kServerPort, QStringLiteral("的值“%1”不是端口号(1-65535)")
                                        .arg(ini_.value(kServerPort, QString()).trimmed()));
    }
    // The connection carries these names as they stand: a separator in one would end it.
    for (const auto& [key, value] :
         {std::pair{kServerHost, s.host}, std::pair{kServerDatabase, s.database},
          std::pair{kServerUser, s.user}}) {
        // Host, database and user are checked in that order and the first that fails is reported;
        // the password is not checked here.
        if (!db::fitsConnectName(value)) {
            return problem(key, QStringLiteral("含有不能使用的字符(%1)")
                                    .arg(QLatin1String(db::kRefusedInConnectName)));
        }
    }
    return {};
}

bool Settings::writeServer(const QString& folder, const ServerSettings& server, QString* failure) {
    // Sets engine to server together with every server key; the port goes in as decimal text,
    // which server() parses back.
    return sys::Settings(iniPath(folder))
        .write({{kEngine, QStringLiteral("server")},
                {kServerHost, server.host},
                {kServerPort, QString::number(server.port)},
                {kServerDatabase, server.database},
                {kServerUser, server.user},
                {kDbPassword, server.password}},
               failure);
}

bool Settings::writeUserName(const QString& folder, const QString& name, QString* failure) {
    return sys::Settings(iniPath(folder)).write({{kUserName, name}}, failure);
}

// Each folder falls back to its own default separately; defaultRuntimeFolders returns two entries,
// so both indexes are in range.
QStringList Settings::runtimeFolders() const {
    const QStringList defaults = defaultRuntimeFolders();
    return {ini_.value(kRuntimeFolder1, defaults[0]), ini_.value(kRuntimeFolder2, defaults[1])};
}

QStringList Settings::defaultRuntimeFolders() {
    // Taken from Qt's plugin path at run time, giving <plugins>/sqldrivers and
    // <plugins>/platforms.
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    return {plugins.filePath(QStringLiteral("sqldrivers")),
            plugins.filePath(QStringLiteral("platforms"))};
}

// Writes only these six keys; the engine and server keys are not among them, and an absent engine
// reads as embedded.
bool Settings::writeDefaults(const QString& folder, QString* failure) {
    const QStringList folders = defaultRuntimeFolders();
    return sys::Settings(iniPath(folder))
        .write({{kUserName, QStringLiteral("")},
                {kAppClass, defaultAppClass()},
                {kDbPassword, QStringLiteral("")},
                {kRuntimeUrl, QStringLiteral("")},
                {kRuntimeFolder1, folders[0]},
                {kRuntimeFolder2, folders[1]}},
               failure);
}

}  // namespace dulo::client
