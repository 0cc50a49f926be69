// The bill statistics as the main menu opens them, with the program's own window catalog.

#include "client/app/w_main_window.h"
#include "client/lists/w_bill_collect.h"
#include "client/menu/m_main_menu.h"
#include "runtime/ui/menu.h"
#include "tests/client/app/shell_fixture.h"

namespace dulo::client::testing {
namespace {

class CollectApplication : public Application {
  public:
    CollectApplication() { registerBillCollect(windows()); }
    ui::Menu* createMainMenu() override { return new m_main_menu; }
};

class BillCollectMenu : public ShellFixture {
  protected:
    std::unique_ptr<Application> makeApplication() override {
        return std::make_unique<CollectApplication>();
    }

    // The statistics as the administrator opens them from the main menu after the login.
    w_bill_collect* openFromMenu(ui::testing::Driver& d) {
        w_main_window* frame =
            openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
        EXPECT_TRUE(ui::isValid(frame));
        if (!ui::isValid(frame) || !d.click(*frame->menu(), QStringLiteral("m_单据统计"))) {
            return nullptr;
        }
        return ui::findWindow<w_bill_collect>();
    }
};

TEST_F(BillCollectMenu, ItsItemOpensTheStatisticsBesideOtherWindows) {
    ui::testing::Driver d;
    auto* w = openFromMenu(d);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind(), ui::WindowKind::Popup);
    EXPECT_EQ(d.shownField(w->ddlb_3).text, "01货品入库单");
    ui::close(w);
    EXPECT_EQ(ui::findWindow<w_bill_collect>(), nullptr);
}

// A database made before the statistics had their index gets it when the program connects, once:
// the next connection finds it and leaves it, and the statistics list what they listed.
TEST_F(BillCollectMenu, ADatabaseOfAnOlderInstallGetsTheStatisticsIndexAtConnect) {
    const auto indexes = [&] {
        return scalar(dulo::testing::onServer()
                          ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                           "'bill_kind_store'")
                          : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                           "'index' AND name = 'bill_kind_store'"))
            .toLongLong();
    };
    exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库')");
    exec(
        "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) VALUES ('A00001', '圆钢', '根')");
    exec(
        "INSERT INTO bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_status) VALUES "
        "('0100000001', '01', '2026-01-05', '001', '生产部', 1)");
    exec(
        "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty) VALUES "
        "('0100000001', 1, 'A00001', '根', 3)");
    exec("DROP INDEX bill_kind_store");
    ASSERT_EQ(indexes(), 0);
    for (int connection = 1; connection <= 2; ++connection) {
        ASSERT_EQ(sqlca().disconnect(), 0);
        ASSERT_EQ(n_connectservice(a()).of_connectdb(), 0) << sqlca().sqlErrText().toStdString();
        EXPECT_EQ(indexes(), 1) << "connection " << connection;
    }
    ui::testing::Driver d;
    auto* w = openFromMenu(d);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(d.shownCell(w->dw_1, 1, QStringLiteral("mtrl_name")).text, "圆钢");
    EXPECT_EQ(d.shownCell(w->dw_1, 1, QStringLiteral("sc_name")).text, "总库");
    EXPECT_EQ(w->dw_1->rowCount(), 1);
    ui::close(w);
}

}  // namespace
}  // namespace dulo::client::testing
