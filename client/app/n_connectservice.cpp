#include "client/app/n_connectservice.h"

#include "client/app/application.h"

#include <QDir>

#include "client/schema/delivered.h"
#include "client/settings/settings.h"
#include "runtime/db/dialect.h"
#include "runtime/db/failuretext.h"
#include "runtime/db/serverdriver.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

n_connectservice::n_connectservice(Application& application) : app_(application) {
    constructor();
}

n_connectservice::n_connectservice() : n_connectservice(app()) {}

void n_connectservice::constructor() {
    QString dbms, database, userid, dbpass, logid, logpass, server, dbparm, lock, autocommit;
    if (of_getconnectioninfo(dbms, database, userid, dbpass, logid, logpass, server, dbparm, lock,
                             autocommit) != 1) {
        return;
    }
    db::Transaction& sqlca = app_.sqlca;
    sqlca.setDbms(QStringLiteral("ODBC"));
    sqlca.setDatabase(database);
    sqlca.setUserId(QStringLiteral("dba"));
    sqlca.setDbParm(dbparm);
    sqlca.setRequiredTables(schema::requiredTables());
    sqlca.setAutoCommit(autoCommitFromText(autocommit));
}

int n_connectservice::of_getconnectioninfo(QString& as_dbms, QString& as_database,
                                           QString& as_userid, QString& as_dbpass,
                                           QString& as_logid, QString& as_logpass,
                                           QString& as_server, QString& as_dbparm, QString& as_lock,
                                           QString& as_autocommit) {
    if (is_connectfrom == QLatin1String(is_use_script)) {
        as_dbms = QStringLiteral("ODBC");
        as_database = as_userid = as_dbpass = as_logid = as_logpass = as_server = as_lock =
            QStringLiteral("");
        // The password goes in braces: whatever the setting holds stays a password and can
        // name no other data source.
        if (const auto& server = app_.databaseServer) {
            // The network edition: the server of the settings, with the database password.
            as_dbparm = db::serverConnectString(server->host, server->port, server->database,
                                                server->user, app_.databasePassword);
        } else {
            as_dbparm = QStringLiteral("ConnectString='DSN=") + app_.gc_exename +
                        QStringLiteral(";UID=dba;PWD=") +
                        db::quoteConnectValue(app_.databasePassword) + QStringLiteral("'");
        }
        as_autocommit = QStringLiteral("true");
        return 1;
    }
    // The other sources are never selected; they fill nothing.
    if (is_connectfrom == QLatin1String(is_use_inifile) ||
        is_connectfrom == QLatin1String(is_use_registry)) {
        return 1;
    }
    return -1;
}

int n_connectservice::of_connectdb() {
    // Settings that name no usable server are told by their file and key, not by what the
    // driver makes of them.
    if (!app_.settingsProblem.isEmpty()) {
        ui::messageBox(QStringLiteral("Cannot Connect to Database"), app_.settingsProblem);
        return -1;
    }
    // A machine without the server's ODBC driver is told so, not that the server is out of
    // reach: the driver manager's own text would send the operator to the network.
    if (app_.databaseServer) {
        QString file;
        if (const db::ServerDriver driver = db::serverDriver(&file);
            driver != db::ServerDriver::Installed) {
            ui::messageBox(QStringLiteral("Cannot Connect to Database"),
                           db::failuretext::serverDriverMissing(driver, file) +
                               QStringLiteral("。请管理员安装它后再启动程序。"));
            return -1;
        }
    }
    db::Transaction& sqlca = app_.sqlca;
    sqlca.connect();
    if (sqlca.sqlCode() == db::dialect::kRefused) {
        // The user and the password are this installation's settings: say which to correct.
        ui::messageBox(QStringLiteral("Cannot Connect to Database"),
                       db::failuretext::withAdvice(
                           sqlca.sqlErrText(),
                           QStringLiteral("请改正设置文件 %1 中[dulo]节的 server_user(用户名)和 "
                                          "dbpassword(密码)后重新启动程序。")
                               .arg(QDir::toNativeSeparators(Settings().filePath()))));
    } else if (sqlca.sqlCode() == db::dialect::kNoDatabase) {
        // The database's name is this installation's setting: say which to correct, or how the
        // database is made.
        ui::messageBox(QStringLiteral("Cannot Connect to Database"),
                       db::failuretext::withAdvice(
                           sqlca.sqlErrText(),
                           QStringLiteral("请改正设置文件 %1 中[dulo]节的 server_database(数据库名)"
                                          "后重新启动程序;数据库还没有建立时,请用 setup 安装网络版"
                                          "客户端来建立它,或请服务器的管理员建立它。")
                               .arg(QDir::toNativeSeparators(Settings().filePath()))));
    } else if (sqlca.sqlCode() != 0) {
        ui::messageBox(QStringLiteral("Cannot Connect to Database"), sqlca.sqlErrText());
    }
    return sqlca.sqlCode();
}

int n_connectservice::of_disconnectdb() {
    db::Transaction& sqlca = app_.sqlca;
    sqlca.disconnect();
    if (sqlca.sqlCode() != 0) {
        ui::messageBox(QStringLiteral("Cannot Disconnect from Database"), sqlca.sqlErrText());
    }
    return sqlca.sqlCode();
}

bool n_connectservice::autoCommitFromText(const QString& text) {
    const QString t = text.toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("on") ||
           t == QLatin1String("yes");
}

}  // namespace dulo::client
