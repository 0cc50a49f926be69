#include <gtest/gtest.h>
#include <QApplication>

#include "runtime/ui/application.h"
#include "runtime/ui/messagebox.h"
#include "runtime/ui/testing/headless.h"

int main(int argc, char** argv) {
    // Tests never need a display: every window is driven offscreen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Qt's own texts as the programs show them.
    dulo::ui::translateQtTexts();
    // Nobody answers on a test run: a box or response window that no test scripts is answered
    // at once instead of waiting. Views report database errors in boxes, as in the program.
    dulo::ui::testing::HeadlessScript headless;
    dulo::ui::setDialogScript(&headless);
    dulo::ui::showDbErrorsInBoxes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
