/*
 * Keeps one running Application in a file-level pointer that the constructor sets and current()
 * reads. run() gives the last-window-closed hook a local event loop to quit, calls open(), then
 * close() unless halted. halt() records the exit code, discards every window and quits that loop,
 * so run() returns without close(). translateQtTexts() installs Qt's Chinese translation
 * separately.
 */
#include "runtime/ui/application.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QTranslator>

#include "runtime/ui/messagebox.h"
#include "runtime/ui/window.h"

namespace dulo::ui {

namespace {
Application* g_current = nullptr;
}

Application::Application() {
    g_current = this;
    showDbErrorsInBoxes();
}

Application::~Application() {
    // A newer Application may already have taken the pointer; only clear it if it is still this
    // one.
    if (g_current == this) {
        g_current = nullptr;
    }
    setLastWindowClosedHook({});
}

Application* Application::current() {
    return g_current;
}

int Application::run() {
    QEventLoop loop;
    loop_ = &loop;
    setLastWindowClosedHook([&loop] { loop.quit(); });
    open();
    // Without a window the hook would never fire and exec() would never return, so the loop is
    // skipped.
    if (!halted_ && !openWindows().empty()) {
        loop.exec();
    }
    // The hook captures the local loop, so it must be cleared before the loop goes out of scope.
    setLastWindowClosedHook({});
    loop_ = nullptr;
    if (!halted_) {
        close();
    }
    return exitCode_;
}

void Application::halt(int exitCode) {
    halted_ = true;
    exitCode_ = exitCode;
    // Cleared first so the windows discarded next do not run the hook.
    setLastWindowClosedHook({});
    discardAllWindows();
    if (loop_) {
        loop_->quit();
    }
}

bool translateQtTexts() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString file = QStringLiteral("qtbase_zh_CN.qm");
    // Owned by the application, so it lives as long as the texts it translates.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        qWarning().noquote() << QStringLiteral(
                                    "找不到 Qt 的中文翻译 %1(Debian 软件包 "
                                    "qt6-translations-l10n),编辑菜单和标准对话框将显示英文")
                                    .arg(QDir(folder).filePath(file));
        return false;
    }
    return true;
}

}  // namespace dulo::ui
