#include "runtime/ui/application.h"

#include <QEventLoop>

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
    if (!halted_ && !openWindows().empty()) {
        loop.exec();
    }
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
    setLastWindowClosedHook({});
    discardAllWindows();
    if (loop_) {
        loop_->quit();
    }
}

}  // namespace dulo::ui
