// The bill statistics as the main menu opens them, with the program's own window catalog.

#include "client/app/w_main_window.h"
#include "client/lists/w_bill_collect.h"
#include "client/menu/m_main_menu.h"
#include "runtime/ui/menu.h"
#include "tests/client/app/shell_fixture.h"

namespace dulo::client::testing {
namespace {

// An application whose window catalog holds the bill statistics, registered at construction, and
// whose main menu is m_main_menu, so the menu's items open windows from that catalog.
class CollectApplication : public Application {
  public:
    CollectApplication() { registerBillCollect(windows()); }
    ui::Menu* createMainMenu() override { return new m_main_menu; }
};

class BillCollectMenu : public ShellFixture {
  protected:
    // The shell starts on CollectApplication, so openFrame's frame carries its menu and catalog.
    std::unique_ptr<Application> makeApplication() override {
        return std::make_unique<CollectApplication>();
    }
};

TEST_F(BillCollectMenu, ItsItemOpensTheStatisticsBesideOtherWindows) {
    ui::testing::Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    // The click must find the item by its name, or the test stops here.
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_单据统计")));
    auto* w = ui::findWindow<w_bill_collect>();
    ASSERT_NE(w, nullptr);
    // The statistics open as a popup over the frame, on kind 01 by default.
    EXPECT_EQ(w->kind(), ui::WindowKind::Popup);
    EXPECT_EQ(d.shownField(w->ddlb_3).text, "01货品入库单");
    ui::close(w);
    // Closing it leaves no such window behind.
    EXPECT_EQ(ui::findWindow<w_bill_collect>(), nullptr);
}

}  // namespace
}  // namespace dulo::client::testing
