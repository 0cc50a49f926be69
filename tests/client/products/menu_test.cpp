// The product windows as the main menu opens them, with the program's own window catalog.

#include "runtime/ui/menu.h"
#include "client/app/w_main_window.h"
#include "client/menu/m_main_menu.h"
#include "client/products/products_windows.h"
#include "client/products/w_prd_list.h"
#include "client/products/w_prd_mtrl_cmpt.h"
#include "tests/client/app/shell_fixture.h"

namespace dulo::client::testing {
namespace {

// Puts the product windows into the application's window catalog and supplies the real main menu,
// so menu items open windows just as the program does.
class ProductsApplication : public Application {
  public:
    ProductsApplication() { registerProductWindows(windows()); }
    ui::Menu* createMainMenu() override { return new m_main_menu; }
};

class ProductsMenu : public ShellFixture {
  protected:
    // ShellFixture builds its application through this override, so the frame opened below carries
    // this catalog and menu.
    std::unique_ptr<Application> makeApplication() override {
        return std::make_unique<ProductsApplication>();
    }
};

TEST_F(ProductsMenu, EachItemOpensItsWindow) {
    ui::testing::Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    ui::Menu& menu = *frame->menu();

    // The list opens as a popup and the click returns at once. It is closed before the next item
    // so the findWindow lookup stays unambiguous.
    ASSERT_TRUE(d.click(menu, QStringLiteral("m_产品定额管理")));
    auto* list = ui::findWindow<w_prd_list>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind(), ui::WindowKind::Popup);
    ui::close(list);

    QStringList seen;
    // The requirements window opens as a response window, so the handler must be in place before
    // the click. It records the title and closes the window; otherwise the click would not return.
    d.onResponse<w_prd_mtrl_cmpt>([&](w_prd_mtrl_cmpt& w) {
        seen << w.title();
        ui::close(&w);
    });
    ASSERT_TRUE(d.click(menu, QStringLiteral("m_材料定额计算")));
    EXPECT_EQ(seen, QStringList({"材料定额计算"}));
}

}  // namespace
}  // namespace dulo::client::testing
