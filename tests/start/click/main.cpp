// launcher_click standalone|network: makes the launcher's window as the program `start` does,
// clicks one install button and ends. A box the launcher shows is written on stdout, one line:
// "box: <title> / <text>".

#include <QApplication>
#include <QTest>
#include <QTextStream>

#include "runtime/ui/messagebox.h"
#include "start/unit1.h"

namespace {

class PrintingScript : public dulo::ui::DialogScript {
  public:
    int messageBox(const dulo::ui::BoxRequest& box) override {
        QTextStream(stdout) << "box: " << box.title << " / " << box.text << "\n";
        return box.defaultButton;
    }
    void response(dulo::ui::Window&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 2 || (args[1] != "standalone" && args[1] != "network")) {
        QTextStream(stderr) << "usage: launcher_click standalone|network\n";
        return 2;
    }
    PrintingScript script;
    dulo::ui::setDialogScript(&script);
    dulo::start::TForm1 Form1;
    Form1.show();
    // The button pressed by the mouse where it stands, as the window system delivers it.
    QWidget& button = args[1] == "network" ? Form1.BitBtn2 : Form1.BitBtn1;
    QTest::mouseClick(Form1.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button.mapTo(&Form1, button.rect().center()));
    return 0;
}
