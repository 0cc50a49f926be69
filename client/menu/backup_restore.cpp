#include "client/menu/backup_restore.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include <memory>

#include "client/app/application.h"
#include "client/app/n_connectservice.h"
#include "client/app/w_show_message.h"
#include "client/schema/delivered.h"
#include "runtime/db/databasefiles.h"
#include "runtime/db/transaction.h"
#include "runtime/sys/filefailure.h"
#include "runtime/sys/files.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {

// Ends a loop when the widget it watches is painted.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QEventLoop* loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted = true;
            loop_->quit();  // the loop ends once this paint has been shown
        }
        return false;
    }
    bool painted = false;

  private:
    QEventLoop* loop_;
};

}  // namespace

int copyDatabaseToBackup(const QString& ydbname, const QString& bdbname, bool* noRoom) {
    QString error;
    return db::backupFile(ydbname, bdbname, &error, noRoom);
}

int copyBackupToDatabase(const QString& bdbname, const QString& ydbname, bool* noRoom) {
    QString error;
    return db::restoreFile(bdbname, ydbname, &error, schema::requiredTables(), noRoom);
}

namespace {

// Runs one of the server's tools to its end: its exit code, or -1 when it cannot be started.
// Its output is kept in `output` when asked for. The password goes into the child's
// environment only, never onto a command line that other users of the machine can read.
int runServerTool(const QString& program, const ServerSettings& server, const QString& password,
                  const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), password);
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(output ? QProcess::SeparateChannels
                                      : QProcess::ForwardedErrorChannel);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(program, QStringList{QStringLiteral("--host"), server.host, QStringLiteral("--port"),
                                    QString::number(server.port), QStringLiteral("--username"),
                                    server.user, QStringLiteral("--no-password")} +
                            arguments);
    if (!tool.waitForStarted(30000) || !tool.waitForFinished(-1)) {
        return -1;
    }
    if (output != nullptr) {
        *output = tool.readAllStandardOutput();
    }
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

}  // namespace

int dumpServerToBackup(const ServerSettings& server, const QString& password,
                       const QString& archive) {
    // Written beside the archive and put in its place when complete, so that a failed backup
    // leaves the last good one.
    const QString part = archive + QStringLiteral(".part");
    {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            return -2;
        }
    }
    const int rc = runServerTool(QStringLiteral("pg_dump"), server, password,
                                 {QStringLiteral("--format=custom"), QStringLiteral("--file"), part,
                                  QStringLiteral("--dbname"), server.database});
    if (rc != 0) {
        QFile::remove(part);
        return -1;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(archive).constData()) !=
        0) {
        QFile::remove(part);
        return -2;
    }
    return 1;
}

int restoreServerFromBackup(const ServerSettings& server, const QString& password,
                            const QString& archive) {
    if (!QFileInfo(archive).isFile()) {
        return -1;
    }
    // Only an archive that holds every table of this system replaces the server's data.
    QByteArray contents;
    if (runServerTool(QStringLiteral("pg_restore"), server, password,
                      {QStringLiteral("--list"), archive}, &contents) != 0) {
        return -1;
    }
    QSet<QString> tables;
    for (const QByteArray& line : contents.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const qsizetype at = words.indexOf("TABLE");
        if (!line.startsWith(';') && at > 0 && at + 2 < words.size()) {
            tables.insert(QString::fromUtf8(words[at + 2]));
        }
    }
    for (const QString& table : schema::requiredTables()) {
        if (!tables.contains(table)) {
            return -1;
        }
    }
    // One transaction: a restore that fails half-way leaves the data as they were.
    const int rc =
        runServerTool(QStringLiteral("pg_restore"), server, password,
                      {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                       QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                       QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                       QStringLiteral("--dbname"), server.database, archive});
    return rc == 0 ? 1 : -2;
}

namespace {

// Runs the event loop until the window has been painted (a window paints once the window
// system has shown it), for a second at the most: a window system that never shows it must not
// hold the copy back.
void waitUntilPainted(QWidget& w) {
    QEventLoop loop;
    PaintWatch watch(&loop);
    w.installEventFilter(&watch);
    w.update();
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    w.removeEventFilter(&watch);
}

}  // namespace

int copyWhileWaiting(ui::Window* box, const std::function<int()>& copy) {
    if (box != nullptr) {
        // Modality takes effect only when the window is shown again.
        QWidget* host = box->host();
        host->hide();
        host->setWindowModality(Qt::ApplicationModal);
        host->show();
        waitUntilPainted(*box->workspace());  // the text stands before the copy starts
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int result = -1;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&result, &copy] { result = copy(); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    loop.exec();
    worker->wait();
    QApplication::restoreOverrideCursor();
    if (ui::isValid(box)) {
        ui::close(box);
    }
    return result;
}

namespace {

// Why a copy of the database files failed, in the operator's words with what to do; empty
// when nothing more than the command's own sentence can be said. `backup`: the copy went from
// `source` (the working database) into the backup folder, else back from the backup `source`.
QString copyFailure(bool backup, bool server, const QString& source, const QString& target,
                    int result, bool noRoom) {
    const QString folder = QFileInfo(backup ? target : source).absolutePath();
    const auto shown = [](const QString& path) {
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    };
    if (!QFileInfo(folder).isDir()) {
        return backup ? QStringLiteral(
                            "工作文件夹中没有 backup 文件夹(%1),备份无处存放,什么也没有写。"
                            "请先建立这个文件夹,再做一次数据备份。")
                            .arg(QDir::toNativeSeparators(folder))
                      : QStringLiteral(
                            "工作文件夹中没有 backup 文件夹(%1),也就没有可以恢复的备份;"
                            "数据库没有改动。请先做一次数据备份,或者把备份文件 %2 放回这里,"
                            "再做一次数据恢复。")
                            .arg(QDir::toNativeSeparators(folder), shown(source));
    }
    if (noRoom) {
        return sys::diskFull(target);
    }
    if (result == -1 && !source.isEmpty() && !QFileInfo::exists(source)) {
        return backup ? sys::readFailure(source, ENOENT)
                      : QStringLiteral(
                            "找不到备份文件 %1;数据库没有改动。请先做一次数据备份,或者把备份"
                            "文件放回这里,再做一次数据恢复。")
                            .arg(shown(source));
    }
    if (result == -1 && !backup && !server) {
        return QStringLiteral(
                   "备份文件 %1 不是本系统的数据库,或者已经损坏;数据库没有改动。请换一个"
                   "完好的备份文件,再做一次数据恢复。")
            .arg(shown(source));
    }
    if (result == -2 && !server) {
        if (QFileInfo(target).isDir()) {
            return sys::writeFailure(target, EISDIR);
        }
        if (::access(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), W_OK) != 0) {
            return sys::writeFailure(target, errno);
        }
    }
    return QString();
}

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
    n_connectservice lnv_connectserv(a);
    lnv_connectserv.of_disconnectdb();

    int i = -1;
    QString source;       // what was copied
    QString target;       // where the copy went
    bool noRoom = false;  // and its disk had no room for it
    if (const auto& server = a.databaseServer) {
        // The network edition: the server's database goes into one archive of the server's
        // own tools in the same folder, and comes back from it.
        const QString archive =
            QStringLiteral("./backup/") + a.gc_exename + QStringLiteral(".dump");
        if (c.backup && sys::fileExists(archive)) {
            Application::setfileattributes(archive, 32);
        }
        source = c.backup ? QString() : archive;
        target = c.backup ? archive : QString();
        i = copyWhileWaiting(box, [&c, server = *server, password = a.databasePassword, archive] {
            return c.backup ? dumpServerToBackup(server, password, archive)
                            : restoreServerFromBackup(server, password, archive);
        });
    } else {
        const QString ydbname = QStringLiteral("./") + a.gc_exename + QStringLiteral(".db");
        const QString bdbname = QStringLiteral("./backup/") + a.gc_exename + QStringLiteral(".db");
        const quint32 h = 32;
        Application::setfileattributes(ydbname, h);
        if (c.backup && sys::fileExists(bdbname)) {
            Application::setfileattributes(bdbname, h);
        }
        source = c.backup ? ydbname : bdbname;
        target = c.backup ? bdbname : ydbname;
        // The copy reaches the files through connections of its own, so it may run beside the
        // event loop that paints the box.
        i = copyWhileWaiting(box, [&c, ydbname, bdbname, &noRoom] {
            return c.backup ? copyDatabaseToBackup(ydbname, bdbname, &noRoom)
                            : copyBackupToDatabase(bdbname, ydbname, &noRoom);
        });
    }

    if (i == 1) {
        ui::messageBox(QStringLiteral("提示"), c.succeeded);
    } else {
        // The command's sentence, then the cause and what to do where it is known.
        const QString cause =
            copyFailure(c.backup, a.databaseServer.has_value(), source, target, i, noRoom);
        ui::messageBox(QStringLiteral("警告"),
                       cause.isEmpty() ? c.failed : c.failed + u'\n' + cause);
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
