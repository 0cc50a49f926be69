// start: the launcher. Shows its window until 退出 closes it.

#include <QApplication>

#include "runtime/ui/application.h"
#include "start/unit1.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    dulo::ui::translateQtTexts();
    dulo::start::TForm1 Form1;
    Form1.show();
    return application.exec();
}
