/*
 * Keeps the single application object in a file-level pointer that app() returns. The constructor
 * registers that pointer, sets the window icon and installs the handler that reports lost or
 * failed connections. open reads the settings, checks that every runtime folder exists, shows the
 * splash, connects through n_connectservice and opens the main window; it halts on a missing
 * folder or a failed connection. close disconnects through a fresh n_connectservice.
 * isAdministrator and administratorOnly compare the current user with the installer's
 * administrator name.
 */
#include "client/app/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "client/app/app_icon.h"
#include "client/app/n_connectservice.h"
#include "client/app/w_flash.h"
#include "client/app/w_main_window.h"
#include "client/app/window_catalog.h"
#include "client/schema/delivered.h"
#include "client/settings/settings.h"
#include "runtime/db/failuretext.h"
#include "runtime/sys/files.h"
#include "runtime/sys/sound.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
// Set by the constructor; the destructor clears it only while it still points at that object.
Application* running = nullptr;
}

Application::Application() : windows_(new WindowCatalog) {
    running = this;
    // Every window bears the application's icon.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setWindowIcon(applicationIcon());
    }
    // The operator hears at once when the server's connection is lost, whatever the window
    // then says of the work that failed; and, as at the start, when connecting again fails.
    sqlca.setConnectionHandler([](db::Transaction::ConnectionEvent event, const QString& text) {
        // A failed reconnection is shown under the start-up title; every other event gets a stop
        // sign with the advice added to the server's text.
        if (event == db::Transaction::ConnectionEvent::ReconnectFailed) {
            ui::messageBox(QStringLiteral("Cannot Connect to Database"), text);
        } else {
            // What to do follows the sentence, before the server's own words.
            ui::messageBox(
                QString(),
                db::failuretext::withAdvice(text, QStringLiteral("，下一次操作时重新连接。")),
                ui::Icon::StopSign);
        }
    });
}

Application::~Application() {
    if (running == this) {
        running = nullptr;
    }
    delete windows_;
}

Application& app() {
    Q_ASSERT(running);
    return *running;
}

bool Application::setfileattributes(const QString& filename, quint32 dwfileattributes) {
    // Bit 0x1 is the read-only attribute. 33 removes every write permission, while 32 lacks the
    // bit and adds write for owner and user.
    constexpr quint32 readOnly = 0x1;
    QFile::Permissions permissions = QFile::permissions(filename);
    if (dwfileattributes & readOnly) {
        permissions &=
            ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther);
    } else {
        permissions |= QFile::WriteOwner | QFile::WriteUser;
    }
    return QFile::setPermissions(filename, permissions);
}

void Application::loadSettings() {
    const Settings settings;
    gc_username = settings.userName();
    gc_appclass = settings.appClass();
    databasePassword = settings.databasePassword();
    settingsProblem = settings.connectionProblem();
    // Reset first, so that settings without a server leave none (the embedded file) even after an
    // earlier load.
    databaseServer.reset();
    if (settings.engine() == Settings::Engine::Server) {
        databaseServer = settings.server();
    }
}

void Application::open() {
    toolbarFrameTitle = QStringLiteral("MDI Application Toolbar");
    toolbarSheetTitle = QStringLiteral("MDI Application Toolbar");
    loadSettings();

    const Settings settings;
    const QStringList folders = settings.runtimeFolders();
    QString missing;
    // Each missing folder is listed with its 1-based position; a missing third folder is reported
    // as runtime_folder3.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (!sys::directoryExists(folders[i])) {
            missing += QStringLiteral("\n%1(设置文件 %2 中[dulo]节的 runtime_folder%3)")
                           .arg(QDir::toNativeSeparators(folders[i]),
                                QDir::toNativeSeparators(settings.filePath()))
                           .arg(i + 1);
        }
    }
    if (!missing.isEmpty()) {
        // Without a download address the sentence that sends the operator to one is not said.
        const QString url = settings.runtimeDownloadUrl().trimmed();
        const QString needed = url.isEmpty()
                                   ? QStringLiteral("本系统需要<Norvale软件运行组件V8.0>。")
                                   : QStringLiteral(
                                         "本系统需要<Norvale软件运行组件V8.0>,如果您没有安装,"
                                         "请到下列网址下载安装:") +
                                         QChar(u'\r') + url;
        ui::messageBox(QStringLiteral("警告"),
                       needed + QStringLiteral("\n本机上没有它的文件夹:") + missing +
                           QStringLiteral("\n请安装它;如果这个设置是从别的电脑上抄来的,请把它"
                                          "改成本机上的文件夹,或者删去这一行(使用默认的"
                                          "文件夹),然后重新启动程序。"));
        // halt ends the program before the splash or the connection is tried.
        halt();
        return;
    }

    ui::open<w_flash>();
    // Let the splash paint before the connection holds the one thread.
    QCoreApplication::processEvents();
    sys::playSound(QStringLiteral("start.wav"));

    n_connectservice lnv_connectserv;
    // of_connectdb returns the connection's sqlCode, or -1 from its own checks, and has already
    // shown its message, so any non-zero result only halts here.
    if (lnv_connectserv.of_connectdb() != 0) {
        ui::messageBox(QStringLiteral("警告"), QStringLiteral("数据库加载失败，系统无法运行!"));
        halt();
        return;
    }
    ui::open<w_main_window>();
}

void Application::close() {
    // Its constructor configures sqlca from of_getconnectioninfo again before disconnect is
    // called.
    n_connectservice lnv_connectserv;
    lnv_connectserv.of_disconnectdb();
}

bool isAdministrator() {
    // An exact, case-sensitive comparison with the name the installer delivers.
    return app().gc_current_user == QString::fromUtf8(schema::kAdminName);
}

bool administratorOnly(const QString& refusal) {
    if (isAdministrator()) {
        return true;
    }
    ui::messageBox(QStringLiteral("提示"), refusal);
    return false;
}

}  // namespace dulo::client
