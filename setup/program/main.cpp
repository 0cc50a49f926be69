// setup: the installation program. No argument installs the standalone client, "c" the network
// client.

#include <QApplication>
#include <QTextStream>

#include "runtime/ui/application.h"
#include "setup/setupdialog.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    dulo::ui::translateQtTexts();
    dulo::setup::Edition edition;
    if (!dulo::setup::editionFromArguments(application.arguments().mid(1), &edition)) {
        QTextStream(stderr) << "用法: setup [c]\n";
        return 2;
    }
    dulo::setup::SetupDialog dialog(edition);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
