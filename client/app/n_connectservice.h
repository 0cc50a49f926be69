#pragma once
// The connection service: writes the connection values into `sqlca` when it is made, connects
// and disconnects it, and shows a failure with the database's text. It lives only around one
// job (start-up, close, backup, restore); the connection belongs to `sqlca`.

#include <QString>

namespace dulo::client {

class Application;

class n_connectservice {
  public:
    // Configures `sqlca` of `application` again (auto-commit on).
    explicit n_connectservice(Application& application);
    n_connectservice();

    // 0 when connected, else the database's code (after a "Cannot Connect to Database" box).
    int of_connectdb();
    // 0 when disconnected, else the database's code (after a "Cannot Disconnect from Database"
    // box).
    int of_disconnectdb();
    // The connection values of the source `is_connectfrom`: 1, or -1 for an unknown source.
    int of_getconnectioninfo(QString& as_dbms, QString& as_database, QString& as_userid,
                             QString& as_dbpass, QString& as_logid, QString& as_logpass,
                             QString& as_server, QString& as_dbparm, QString& as_lock,
                             QString& as_autocommit);

    // How a text of the settings reads as AutoCommit: "1", "true", "on", "yes" (any case) are
    // true; everything else is false.
    [[nodiscard]] static bool autoCommitFromText(const QString& text);

    static constexpr const char* is_use_inifile = "1";
    static constexpr const char* is_use_registry = "2";
    static constexpr const char* is_use_script = "3";

  private:
    void constructor();

    Application& app_;
    const QString is_connectfrom = QString::fromLatin1(is_use_script);
};

}  // namespace dulo::client
