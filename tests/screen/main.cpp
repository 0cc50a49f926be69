// The screen pass: the program's windows on a real X server (Qt's xcb platform) with a window
// manager, as scripts/screen.sh starts them. Without QT_QPA_PLATFORM=xcb and a DISPLAY every
// test skips, so that the headless suite can run this program too.

#include <gtest/gtest.h>
#include <QApplication>

#include "runtime/ui/messagebox.h"
#include "runtime/ui/testing/headless.h"
#include "tests/screen/screen.h"

namespace dulo::screen {
namespace {
bool gOnScreen = false;
}
bool onScreen() {
    return gOnScreen;
}
}  // namespace dulo::screen

int main(int argc, char** argv) {
    dulo::screen::gOnScreen =
        qgetenv("QT_QPA_PLATFORM") == "xcb" && !qgetenv("DISPLAY").isEmpty();
    if (!dulo::screen::gOnScreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    dulo::ui::testing::HeadlessScript headless;
    dulo::ui::setDialogScript(&headless);
    dulo::ui::showDbErrorsInBoxes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
