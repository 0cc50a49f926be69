// What the product windows and the composition print look like. With DULO_SCREENSHOTS set to a
// folder, each window is written there as a PNG and the print as a PDF, to be looked at.

#include <QFile>

#include "client/printing/w_dw_print_preview.h"
#include "client/products/w_prd_detail.h"
#include "client/products/w_prd_list.h"
#include "client/products/w_prd_mtrl_cmpt.h"
#include "tests/client/products/products_fixture.h"

namespace dulo::client::testing {
namespace {

class Screens : public ProductsDatabase {
  protected:
    void SetUp() override {
        ProductsDatabase::SetUp();
        addProduct("P00001");
        addProduct("P00002");
        addLine("P00001", "A00001", 0.5);
        addLine("P00001", "A00002", 12);
        addLine("P00001", "A00003", 1.25);
        addLine("P00001", "A00006", 3);
    }
};

TEST_F(Screens, ProductListCompositionAndItsPrint) {
    ui::testing::Driver d;
    auto* list = d.open<w_prd_list>();
    ASSERT_NE(list, nullptr);
    shoot(d, *list, "w_prd_list");

    auto* detail = d.open<w_prd_detail>(QStringLiteral("P00001"));
    ASSERT_NE(detail, nullptr);
    shoot(d, *detail, "w_prd_detail");
    const QString folder = qEnvironmentVariable("DULO_SCREENSHOTS");
    const QString pdf =
        QDir(folder.isEmpty() ? dir.path() : folder).filePath(QStringLiteral("prd_detail.pdf"));
    d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
        EXPECT_TRUE(writePdf(*p.pages(), pdf));
        shoot(d, p, "prd_detail_preview");
        ui::close(&p);
    });
    d.click(detail->cb_print);
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(Screens, MaterialRequirementsOfABatch) {
    ui::testing::Driver d;
    auto* w = d.open<w_prd_mtrl_cmpt>();
    ASSERT_NE(w, nullptr);
    d.type(w->em_1, QStringLiteral("250"));
    shoot(d, *w, "w_prd_mtrl_cmpt");
}

}  // namespace
}  // namespace dulo::client::testing
