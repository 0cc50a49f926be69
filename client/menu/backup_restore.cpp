#include "client/menu/backup_restore.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

#include "client/app/application.h"
#include "client/app/n_connectservice.h"
#include "client/app/w_show_message.h"
#include "client/schema/delivered.h"
#include "runtime/db/transaction.h"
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

int copyDatabaseToBackup(const QString& ydbname, const QString& bdbname) {
    QString error;
    return db::Transaction::backupFile(ydbname, bdbname, &error);
}

int copyBackupToDatabase(const QString& bdbname, const QString& ydbname) {
    QString error;
    return db::Transaction::restoreFile(bdbname, ydbname, &error, schema::requiredTables());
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

    const QString ydbname = QStringLiteral("./") + a.gc_exename + QStringLiteral(".db");
    const QString bdbname = QStringLiteral("./backup/") + a.gc_exename + QStringLiteral(".db");
    const quint32 h = 32;
    Application::setfileattributes(ydbname, h);
    if (c.backup && sys::fileExists(bdbname)) {
        Application::setfileattributes(bdbname, h);
    }
    // The copy reaches the files through connections of its own, so it may run beside the
    // event loop that paints the box.
    const int i = copyWhileWaiting(box, [&c, ydbname, bdbname] {
        return c.backup ? copyDatabaseToBackup(ydbname, bdbname)
                        : copyBackupToDatabase(bdbname, ydbname);
    });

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
