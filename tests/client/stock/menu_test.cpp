// The stock windows as the main menu opens them, with the program's own window catalog.

#include "runtime/ui/menu.h"
#include "client/app/w_main_window.h"
#include "client/menu/m_main_menu.h"
#include "client/stock/stock_windows.h"
#include "client/stock/w_init_store.h"
#include "client/stock/w_set_store_limit.h"
#include "client/stock/w_store_alarm.h"
#include "client/stock/w_store_query.h"
#include "tests/client/app/shell_fixture.h"

namespace dulo::client::testing {
namespace {

// The application as the menu test runs it: the stock windows are registered in its window catalog
// when it is built, and its main menu is m_main_menu, so each menu item opens the real stock
// window.
class StockApplication : public Application {
  public:
    StockApplication() { registerStockWindows(windows()); }
    ui::Menu* createMainMenu() override { return new m_main_menu; }
};

class StockMenu : public ShellFixture {
  protected:
    // Hands the shell fixture the stock application in place of its own.
    std::unique_ptr<Application> makeApplication() override {
        return std::make_unique<StockApplication>();
    }
};

// Logs in as the administrator, then clicks each stock item of the main menu and checks which
// window opens and what it was given.
TEST_F(StockMenu, EachItemOpensItsWindowWithItsParameter) {
    ui::testing::Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    ui::Menu& menu = *frame->menu();

    ASSERT_TRUE(d.click(menu, QStringLiteral("m_库存查询")));
    // The query opens as a popup and not as a response window, so it is found after the click and
    // closed directly.
    auto* query = ui::findWindow<w_store_query>();
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->kind(), ui::WindowKind::Popup);
    ui::close(query);

    QStringList seen;
    // Both alarm items open w_store_alarm. The handler records the alarm parameter and the heading
    // of the limit column, such as "qntty_up/库存上限", which shows that each item passes its own
    // parameter.
    for (const char* item : {"m_库存上限报警", "m_库存下限报警"}) {
        d.onResponse<w_store_alarm>([&](w_store_alarm& w) {
            seen << w.alarm + QLatin1Char('/') + w.dw_1->describe("limit_qntty_t.text");
            ui::close(&w);
        });
        ASSERT_TRUE(d.click(menu, QString::fromUtf8(item)));
    }
    d.onResponse<w_set_store_limit>([&](w_set_store_limit& w) {
        seen << w.title();
        ui::close(&w);
    });
    ASSERT_TRUE(d.click(menu, QStringLiteral("m_库存限量设置")));
    d.onResponse<w_init_store>([&](w_init_store& w) {
        seen << w.title();
        ui::close(&w);
    });
    d.answerBoxes({1});  // no store yet
    // With no store in the fixture's database, the one box is answered and the window still opens,
    // as its title in seen shows.
    ASSERT_TRUE(d.click(menu, QStringLiteral("m_期初库存设置")));
    EXPECT_EQ(seen, QStringList({"qntty_up/库存上限", "qntty_down/库存下限", "库存限量设置",
                                 "初始化库存商品"}));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, QStringLiteral("请先在基本资料中建立仓库编码"));
}

}  // namespace
}  // namespace dulo::client::testing
