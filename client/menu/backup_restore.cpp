#include "client/menu/backup_restore.h"

#include <QCoreApplication>

#include "client/app/application.h"
#include "client/app/n_connectservice.h"
#include "client/app/w_show_message.h"
#include "client/schema/delivered.h"
#include "runtime/db/transaction.h"
#include "runtime/sys/files.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

int copyDatabaseToBackup(const QString& ydbname, const QString& bdbname) {
    QString error;
    return db::Transaction::backupFile(ydbname, bdbname, &error);
}

int copyBackupToDatabase(const QString& bdbname, const QString& ydbname) {
    QString error;
    return db::Transaction::restoreFile(bdbname, ydbname, &error, schema::requiredTables());
}

namespace {

struct Command {
    QString question;
    QString waiting;
    QString succeeded;
    QString failed;
    bool backup;
};

void run(Application& a, const Command& c) {
    const int result = ui::messageBox(QStringLiteral("警告"), c.question, ui::Icon::Exclamation,
                                      ui::Buttons::YesNo);
    if (result == 2) {
        return;
    }
    ui::Window* box = ui::openWithParm<w_show_message>(c.waiting);
    // The copy holds the one thread: let the box paint before it starts.
    QCoreApplication::processEvents();

    n_connectservice lnv_connectserv(a);
    lnv_connectserv.of_disconnectdb();

    const QString ydbname = QStringLiteral("./") + a.gc_exename + QStringLiteral(".db");
    const QString bdbname = QStringLiteral("./backup/") + a.gc_exename + QStringLiteral(".db");
    const quint32 h = 32;
    Application::setfileattributes(ydbname, h);
    if (c.backup && sys::fileExists(bdbname)) {
        Application::setfileattributes(bdbname, h);
    }
    const int i =
        c.backup ? copyDatabaseToBackup(ydbname, bdbname) : copyBackupToDatabase(bdbname, ydbname);

    if (ui::isValid(box)) {
        ui::close(box);
    }
    if (i == 1) {
        ui::messageBox(QStringLiteral("提示"), c.succeeded);
    } else {
        ui::messageBox(QStringLiteral("警告"), c.failed);
    }
    lnv_connectserv.of_connectdb();
}

}  // namespace

void databaseBackup(Application& app) {
    run(app, {QStringLiteral(
                  "在进行数据备份之前,要确保所有操作窗口处于关闭状态\n\r否则,可能产生异常错误!"
                  "您要继续吗?"),
              QStringLiteral("系统正在进行数据备份，请稍候！"), QStringLiteral("数据库备份成功！"),
              QStringLiteral("数据库备份时，产生读或写错误！"), true});
}

void databaseRestore(Application& app) {
    run(app, {QStringLiteral(
                  "在进行数据恢复之前,要确保所有操作窗口处于关闭状态\n\r否则,可能产生异常错误!"
                  "您要继续吗?"),
              QStringLiteral("系统正在进行数据恢复，请稍候！"), QStringLiteral("数据库恢复成功！"),
              QStringLiteral("数据库恢复时，产生读或写错误！"), false});
}

}  // namespace dulo::client
