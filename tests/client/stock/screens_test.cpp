// What the stock windows and printouts look like. With DULO_SCREENSHOTS set to a folder, each
// window is written there as a PNG and each printout's first page as a PDF, to be looked at.

#include <QFile>

#include "client/printing/w_dw_print_preview.h"
#include "client/stock/w_init_store.h"
#include "client/stock/w_set_store_limit.h"
#include "client/stock/w_store_alarm.h"
#include "client/stock/w_store_query.h"
#include "tests/client/stock/stock_fixture.h"

namespace dulo::client::testing {
namespace {

class Screens : public StockDatabase {
  protected:
    void SetUp() override {
        StockDatabase::SetUp();
        addSampleStock();
        exec("UPDATE mtrl_store SET qntty_up = 8, qntty_down = 3");
    }

    // The preview's pages as a PDF in the screenshot folder (or the test's folder).
    void printTo(ui::testing::Driver& d, ui::Button& button, const char* name) {
        const QString folder = qEnvironmentVariable("DULO_SCREENSHOTS");
        const QString pdf = QDir(folder.isEmpty() ? dir.path() : folder)
                                .filePath(QString::fromLatin1(name) + ".pdf");
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
            EXPECT_TRUE(writePdf(*p.pages(), pdf));
            shoot(d, p, (QByteArray(name) + "_preview").constData());
            ui::close(&p);
        });
        d.click(button);
        EXPECT_TRUE(QFile::exists(pdf));
    }
};

TEST_F(Screens, StockQueryAndItsPrintouts) {
    ui::testing::Driver d;
    auto* w = d.open<w_store_query>();
    d.click(w->cbx_1);
    EXPECT_EQ(w->dw_1.gridColumns(),
              QStringList({"mtrl_id", "mtrl_name", "mtrl_fj1", "mtrl_units", "tg_qntty", "ms_qntty",
                           "bprice", "cmp_cbje", "sc_name"}));
    shoot(d, *w, "w_store_query");
    printTo(d, w->cb_1, "stock_report");
    printTo(d, w->cb_3, "count_sheet");
}

TEST_F(Screens, OpeningStockLimitsAndAlarms) {
    ui::testing::Driver d;
    auto* init = d.open<w_init_store>();
    ASSERT_NE(init, nullptr);
    d.typeCell(init->dw_1, 4, "ms_qntty", "1234.5");
    shoot(d, *init, "w_init_store");
    ui::close(init);

    auto* limits = d.open<w_set_store_limit>();
    ASSERT_NE(limits, nullptr);
    d.typeCell(limits->dw_1, 1, "qntty_up", "12345");
    shoot(d, *limits, "w_set_store_limit");
    ui::close(limits);

    auto* alarm = d.open<w_store_alarm>(QStringLiteral("qntty_up"));
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->dw_1->describe("limit_qntty_t.text"), "库存上限");
    shoot(d, *alarm, "w_store_alarm");
    printTo(d, alarm->cb_1, "alarm_list");
}

}  // namespace
}  // namespace dulo::client::testing
