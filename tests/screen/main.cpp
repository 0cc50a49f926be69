// The screen pass: the program's windows on a real X server (Qt's xcb platform) with a window
// manager, as scripts/screen.sh starts them. Without QT_QPA_PLATFORM=xcb and a DISPLAY every
// test skips, so that the headless suite can run this program too.

#include <gtest/gtest.h>
#include <QApplication>
#include <utility>

#include "runtime/ui/application.h"
#include "runtime/ui/messagebox.h"
#include "runtime/ui/testing/headless.h"
#include "tests/screen/screen.h"

namespace dulo::screen {
namespace {
bool gOnScreen = false;
QStringList gWarnings;
QtMessageHandler gFormer = nullptr;

// Warnings are kept for the test to name the window that caused them, and printed as before.
void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        gWarnings << text;
    }
    gFormer(type, context, text);
}
}  // namespace

bool onScreen() {
    return gOnScreen;
}
QStringList takeWarnings() {
    return std::exchange(gWarnings, {});
}
}  // namespace dulo::screen

int main(int argc, char** argv) {
    dulo::screen::gOnScreen = qgetenv("QT_QPA_PLATFORM") == "xcb" && !qgetenv("DISPLAY").isEmpty();
    if (!dulo::screen::gOnScreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    dulo::ui::translateQtTexts();
    dulo::screen::gFormer = qInstallMessageHandler(dulo::screen::keepWarnings);
    dulo::ui::testing::HeadlessScript headless;
    dulo::ui::setDialogScript(&headless);
    dulo::ui::showDbErrorsInBoxes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
