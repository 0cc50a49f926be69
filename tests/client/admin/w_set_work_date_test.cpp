// The work date correction: its proposal from the bills, and the date confirmed.

#include "client/admin/w_set_work_date.h"
#include "tests/client/admin/admin_fixture.h"

namespace dulo::client::testing {
namespace {

// No data beyond the base fixture. Each case adds its own bills.
class WorkDate : public AdminDatabase {};

TEST_F(WorkDate, ProposesTheLatestCurrentBillElseTheLatestPostedElseToday) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> bills;  // table, date
        QDate proposed;
    };
    const Case cases[] = {
        {"a current bill wins over a later posted one",
         {{"curr_bill", "2026-12-10"}, {"curr_bill", "2026-12-08"}, {"bill", "2026-12-12"}},
         QDate(2026, 12, 10)},
        {"no current bill: the latest posted",
         {{"bill", "2026-11-03"}, {"bill", "2026-11-30"}},
         QDate(2026, 11, 30)},
        {"no bill at all: today", {}, QDate::currentDate()},
    };
    // Each case empties both bill tables first, so only its own bills decide the proposal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM curr_bill");
        exec("DELETE FROM bill");
        int n = 0;
        for (const auto& [table, date] : c.bills) {
            // Bill numbers are "01" followed by the counter padded to eight digits, for example n
            // = 2 gives "0100000002".
            const QByteArray no = QByteArray("01") + QByteArray::number(++n).rightJustified(8, '0');
            addBill(table, no.constData(), date, "张三");
        }
        // system_status is read before and compared after confirming, to show that confirming
        // writes nothing there.
        const QStringList status = rows("SELECT * FROM system_status");
        // gc_wk_date is preset to an unrelated date, so the check after confirming proves it took
        // the proposal.
        application->gc_wk_date = QDate(2000, 1, 1);
        ui::testing::Driver d;
        auto* w = d.open<w_set_work_date>();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->title(), "系统工作日期校正");
        EXPECT_EQ(d.shownField(w->st_title).text, "请输入正确的工作日期");
        EXPECT_EQ(d.shownField(w->cb_ok).text, "确定");
        EXPECT_EQ(w->em_1.value().toDate(), c.proposed);
        // n counts the bills added. Only the first case adds three, so only that case is
        // photographed.
        if (n == 3) {
            shoot(d, *w, "w_set_work_date");
        }
        d.click(w->cb_ok);
        EXPECT_EQ(ui::findWindow<w_set_work_date>(), nullptr);
        EXPECT_EQ(application->gc_wk_date, c.proposed);
        EXPECT_EQ(rows("SELECT * FROM system_status"), status) << "nothing is written";
    }
}

// An impossible date such as the 31st of February leaves gc_wk_date at its preset value. Valid
// eight-digit dates replace it.
TEST_F(WorkDate, TheTypedDateIsTakenAndAnImpossibleOneIsNot) {
    struct Case {
        const char* typed;
        QDate expected;
    };
    for (const Case& c : {Case{"20270105", QDate(2027, 1, 5)}, Case{"20260231", QDate(2000, 1, 1)},
                          Case{"20261231", QDate(2026, 12, 31)}}) {
        SCOPED_TRACE(c.typed);
        application->gc_wk_date = QDate(2000, 1, 1);
        ui::testing::Driver d;
        auto* w = d.open<w_set_work_date>();
        d.type(w->em_1, QString::fromLatin1(c.typed));
        d.click(w->cb_ok);
        EXPECT_EQ(application->gc_wk_date, c.expected);
    }
}

}  // namespace
}  // namespace dulo::client::testing
