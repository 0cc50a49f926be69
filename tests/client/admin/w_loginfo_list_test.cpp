// The work log: the logins with 10 blank rows, the administrator's clearing of the finished
// ones, and its print.

#include "client/admin/w_loginfo_list.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/report/printsink.h"
#include "runtime/report/report.h"
#include "tests/client/admin/admin_fixture.h"

#include <QPdfWriter>
#include <QProcess>

namespace dulo::client::testing {
namespace {

// Each test starts from two operators plus the administrator, shown as 超级用户 for operator 0, and
// five logins. Logins 2 and 5 have no logout time and are unfinished. Login 4 names operator 5,
// who does not exist, so the list never shows it.
class WorkLog : public AdminDatabase {
  protected:
    void SetUp() override {
        AdminDatabase::SetUp();
        addOperator(1, "张三", "ZS1");
        addOperator(2, "李四", "LS1");
        addLogin(1, 1, "2026-12-01 08:00:00", "2026-12-01 17:30:05");
        addLogin(2, 0, "2026-12-02 08:10:00", "");  // a client that ended without logging out
        addLogin(3, 2, "2026-12-02 09:00:00", "2026-12-02 09:15:00");
        addLogin(4, 5, "2026-12-02 10:00:00", "2026-12-02 11:00:00");  // operator deleted
        addLogin(5, 1, "2026-12-03 08:00:00", "");
    }
    // Each row of the list's store becomes its four columns joined by '|', so a row with all four
    // columns empty reads "|||".
    static QStringList shown(w_loginfo_list& w) {
        return lines(w.dw_1.store(), {"id", "op_name", "login_dt", "logout_dt"});
    }
    // The ten empty rows always sit below the logins, both on screen and in print.
    const QStringList blanks = QStringList(10, QStringLiteral("|||"));
};

// Login 4 is missing because its operator is gone. Unfinished logins show an empty logout column.
TEST_F(WorkLog, ListsTheLoginsOfExistingOperatorsWithTenBlankRows) {
    ui::testing::Driver d;
    auto* w = d.open<w_loginfo_list>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "系统工作日志");
    EXPECT_EQ(shown(*w), QStringList({"1|张三|2026-12-01 08:00:00|2026-12-01 17:30:05",
                                      "2|超级用户|2026-12-02 08:10:00|",
                                      "3|李四|2026-12-02 09:00:00|2026-12-02 09:15:00",
                                      "5|张三|2026-12-03 08:00:00|"}) +
                             blanks);
    shoot(d, *w, "w_loginfo_list");
}

// Only rows that were listed and have a logout time are deleted: here logins 1 and 3. Login 4 was
// never listed and login 6 was added after the list was read, so both survive this first click.
TEST_F(WorkLog, ClearingDeletesOnlyTheFinishedLoginsItListed) {
    ui::testing::Driver d;
    auto* w = d.open<w_loginfo_list>();
    addLogin(6, 2, "2026-12-04 08:00:00", "2026-12-04 09:00:00");  // after the list was read
    d.click(w->cb_1);
    EXPECT_TRUE(d.boxes().empty());
    // The list is read again after clearing, so login 6 now shows. That is why the second click
    // deletes it.
    EXPECT_EQ(rows("SELECT id FROM curr_online_op ORDER BY id"), QStringList({"2", "4", "5", "6"}));
    EXPECT_EQ(shown(*w),
              QStringList({"2|超级用户|2026-12-02 08:10:00|", "5|张三|2026-12-03 08:00:00|",
                           "6|李四|2026-12-04 08:00:00|2026-12-04 09:00:00"}) +
                  blanks);
    // A second and a third clearing.
    d.click(w->cb_1);
    EXPECT_EQ(rows("SELECT id FROM curr_online_op ORDER BY id"), QStringList({"2", "4", "5"}));
    d.click(w->cb_1);
    // Two unfinished logins of existing operators plus ten blank rows make 12. A third clearing
    // finds nothing to delete and still shows no box.
    EXPECT_EQ(shown(*w).size(), 12);
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(WorkLog, OnlyTheAdministratorClearsAndAFailureIsReported) {
    application->gc_current_user = QStringLiteral("张三");
    ui::testing::Driver d;
    auto* w = d.open<w_loginfo_list>();
    // The queued 1 answers the next message box.
    d.answerBoxes({1});
    d.click(w->cb_1);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/非超级用户不能删除历史登记信息"}));
    EXPECT_EQ(count("curr_online_op"), 5);
    d.clearBoxes();

    // The trigger makes deleting login 3 abort, so clearing as the administrator fails partway.
    application->gc_current_user = QStringLiteral("超级用户");
    exec(
        "CREATE TRIGGER keep_log BEFORE DELETE ON curr_online_op WHEN old.id = 3 "
        "BEGIN SELECT RAISE(ABORT, 'locked'); END");
    d.answerBoxes({1});
    d.click(w->cb_1);
    EXPECT_EQ(boxTexts(d), QStringList({"警告/在删除历史登记信息时产生错误"}));
    // The list shows what is stored.
    QStringList ids;
    for (const QString& line : shown(*w)) {
        // Blank rows start with '|' because their id is empty, so they are skipped.
        if (!line.startsWith(u'|')) {
            ids << line.section(u'|', 0, 0);
        }
    }
    // After the failed clearing, the ids shown must equal the stored rows whose operator exists,
    // in id order.
    EXPECT_EQ(ids, rows("SELECT c.id FROM curr_online_op c JOIN operators o ON o.op_id = c.op_id "
                        "ORDER BY c.id"));
    EXPECT_TRUE(ids.contains("3"));
}

TEST_F(WorkLog, PrintsTheListWithItsHeadingsAndBlankRows) {
    ui::testing::Driver d;
    auto* w = d.open<w_loginfo_list>();
    const QString pdf = path(QStringLiteral("log.pdf"));
    int rowsPrinted = 0;
    // The handler runs when the preview window appears. It counts the rows in the preview's copy,
    // prints pages 1 through pageCount to the PDF, and closes the preview so the click returns.
    d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& p) {
        rowsPrinted = p.copy()->rowCount();
        std::vector<int> pages;
        for (int n = 1; n <= p.pages()->pageCount(); ++n) {
            pages.push_back(n);
        }
        QPdfWriter writer(pdf);
        EXPECT_TRUE(report::printPages(*p.pages(), {pages, 1, QStringLiteral("log")}, writer));
        ui::close(&p);
    });
    d.click(w->cb_2);
    // 14 rows are printed: four listed logins plus ten blank rows.
    EXPECT_EQ(rowsPrinted, 14);
    QProcess text;
    // pdftotext with "-" writes the PDF's text to standard output, which is read below. The wait
    // is capped at 30000 ms.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* s :
         {"登记号", "操作员", "登录时间", "退出时间", "2026-12-01 17:30:05", "李四"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(s))) << s;
    }
    // The operator-number column is in the store but hidden, so its heading must not reach the
    // page.
    EXPECT_FALSE(page.contains(QStringLiteral("操作员号"))) << "the hidden column";
    EXPECT_EQ(w->dw_1->rowCount(), 14) << "printing leaves the list as it was";
}

}  // namespace
}  // namespace dulo::client::testing
