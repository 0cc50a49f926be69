// The stock management client: the application object with the main menu, started in the
// working folder.
#include <QApplication>

#include "client/admin/admin_windows.h"
#include "client/app/application.h"
#include "client/app/window_catalog.h"
#include "client/bills/bills_windows.h"
#include "client/codes/codes_windows.h"
#include "client/lists/lists_windows.h"
#include "client/lists/w_bill_collect.h"
#include "client/menu/m_main_menu.h"
#include "client/products/products_windows.h"
#include "client/stock/stock_windows.h"
#include "runtime/ui/application.h"

namespace {

class Dulo : public dulo::client::Application {
  public:
    dulo::ui::Menu* createMainMenu() override { return new dulo::client::m_main_menu; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    dulo::ui::translateQtTexts();
    Dulo dulo;
    // The work windows the program has, by the subsystems that build them.
    dulo::client::registerCodesWindows(dulo.windows());
    dulo::client::registerStockWindows(dulo.windows());
    dulo::client::registerBillWindows(dulo.windows());
    dulo::client::registerListWindows(dulo.windows());
    dulo::client::registerAdminWindows(dulo.windows());
    dulo::client::registerBillCollect(dulo.windows());
    dulo::client::registerProductWindows(dulo.windows());
    return dulo.run();
}
