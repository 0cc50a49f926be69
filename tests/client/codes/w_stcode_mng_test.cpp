// The store codes window, driven as the administrator uses it.

#include "client/codes/w_stcode_mng.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {
namespace {

class StoreCodes : public CodesDatabase {
protected:
    QStringList stores() { return rows("SELECT sc_id, sc_name FROM store_coding ORDER BY sc_id"); }
    QStringList boxTexts(const ui::testing::Driver& d) {
        QStringList texts;
        for (const auto& b : d.boxes()) {
            texts << b.title + QLatin1Char('/') + b.text;
        }
        return texts;
    }
};

TEST_F(StoreCodes, ACodeTypedIntoABlankRowAddsANamedStore) {
    ui::testing::Driver d;
    auto* w = d.open<w_stcode_mng>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dw_1->rowCount(), 20);

    d.typeCell(w->dw_1, 1, "sc_id", "007");
    EXPECT_EQ(stores(), QStringList({"007|007新仓库"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
    EXPECT_EQ(w->dw_1->getItemString(1, "sc_name"), "007新仓库");
    // Stored stores show their code and name in red.
    EXPECT_EQ(w->dw_1->evaluate("if(isnull(sc_id), rgb(0, 0, 0), rgb(255, 0, 0))", 1).toLongLong(),
              255);
    EXPECT_TRUE(d.boxes().empty());
}

}  // namespace
}  // namespace dulo::client::testing
