#pragma once

// The installation's settings: dulo.ini in the working folder, group [dulo]. A missing file or
// key gives the default.

#include "runtime/sys/settings.h"

#include <QString>
#include <QStringList>

namespace dulo::client {

// Where the network edition's database server is. The password is the database password
// above (`dbpassword`); it is never written to a log or shown.
struct ServerSettings {
    QString host;
    int port = 5432;  // 0 when the setting is no port number
    QString database = QStringLiteral("dulo");
    QString user;
    QString password;
};

class Settings {
  public:
    // The embedded database file (the default) or the network edition's server.
    enum class Engine { Embedded, Server };

    // Reads `dulo.ini` of `folder` (the current folder when empty).
    explicit Settings(const QString& folder = QString());

    [[nodiscard]] QString userName() const;            // gc_username, the enterprise; "" by default
    [[nodiscard]] QString appClass() const;            // gc_appclass; "单机版" when none is set
    [[nodiscard]] QString databasePassword() const;    // PWD of the connect string; "" by default
    [[nodiscard]] QString runtimeDownloadUrl() const;  // shown when a runtime folder is missing
    // `engine` = "server" selects the server; absent, empty or "embedded" the file dulo.db.
    [[nodiscard]] Engine engine() const;
    // server_host, server_port (5432), server_database ("dulo"), server_user, and dbpassword.
    [[nodiscard]] ServerSettings server() const;
    // Why the database cannot be reached with these settings, in the operator's words that name
    // the file and the key to mend; empty when nothing is wrong with them.
    [[nodiscard]] QString connectionProblem() const;
    // The two folders the start-up tests. By default the folders of the Qt plugins that the
    // program cannot run without: the SQL drivers (the database engine's runtime) and the
    // window-system platforms (the window runtime).
    [[nodiscard]] QStringList runtimeFolders() const;

    [[nodiscard]] QString filePath() const { return ini_.filePath(); }

    // The writers below put the file in place whole (sys::Settings::write). False when it cannot
    // be written, with `failure` (optional) set to the cause.
    // Writes a settings file with every key at its default.
    [[nodiscard]] static bool writeDefaults(const QString& folder, QString* failure = nullptr);
    [[nodiscard]] static QStringList defaultRuntimeFolders();
    // Selects the server edition in the settings of `folder` and writes where its server is;
    // every other key is kept.
    [[nodiscard]] static bool writeServer(const QString& folder, const ServerSettings& server,
                                          QString* failure = nullptr);
    // Writes the enterprise name (gc_username) into the settings of `folder`; every other key is
    // kept.
    [[nodiscard]] static bool writeUserName(const QString& folder, const QString& name,
                                            QString* failure = nullptr);

    static constexpr const char* kFileName = "dulo.ini";

  private:
    sys::Settings ini_;
};

}  // namespace dulo::client
