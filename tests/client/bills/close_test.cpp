// Closing, voiding and leaving a bill: the number given back, the bill left pending, the viewed
// copy dropped, and never a bill that another window or client holds.

#include "client/app/w_help.h"
#include "tests/client/bills/bill_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

const QString kGone =
    QStringLiteral("提示/此单据已不存在,可能已被其他用户过账、作废或反过账,本窗口将关闭");
// A failed hand-back, with the database's reason under it.
const QString kNotReleased = QStringLiteral("提示/在更新单据活动标志时,产生错误\n");
// The label under which the database's own words stand.
const QString kEngineWords = QStringLiteral("\n数据库的原话:");

class BillClose : public BillDatabase {};

TEST_F(BillClose, AnEmptyNewBillGivesItsNumberBackWhileItIsTheLastTaken) {
    setNextBino("01", "0100000010");
    {
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        EXPECT_EQ(nextBino("01"), "0100000011");
        d.click(w->cb_exit);
        EXPECT_FALSE(ui::isValid(w));
    }
    EXPECT_EQ(headers(), QStringList());
    EXPECT_EQ(nextBino("01"), "0100000010");
    // The next new bill takes the number again, and so does the one after it.
    for (int i = 0; i < 2; ++i) {
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        EXPECT_EQ(w->curr_bino, "0100000010");
    }
    EXPECT_EQ(nextBino("01"), "0100000010");
}

TEST_F(BillClose, AnEmptyNewBillStaysPendingOnceALaterNumberIsTaken) {
    setNextBino("01", "0100000010");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    setNextBino("01", "0100000012");  // another client took 11
    d.click(w->cb_exit);
    EXPECT_EQ(headers(), QStringList({"0100000010|0"}));
    EXPECT_EQ(nextBino("01"), "0100000012");
}

TEST_F(BillClose, ABillWithLinesOrOpenedFromThePendingListStaysPending) {
    {
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
        d.click(w->cb_exit);
    }
    EXPECT_EQ(headers(), QStringList({"0100000001|0"}));
    EXPECT_EQ(nextBino("01"), "0100000002");
    // Reopened as the pending list opens it, emptied and closed: still pending, twice.
    for (int i = 0; i < 2; ++i) {
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("010100000001");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(headers(), QStringList({"0100000001|1"}));
        if (i == 0) {
            d.typeCell(w->dw_2, 1, "mtrl_id", "");
        }
        d.click(w->cb_exit);
        EXPECT_EQ(headers(), QStringList({"0100000001|0"}));
        EXPECT_EQ(lines("0100000001").size(), 0);
    }
    EXPECT_EQ(nextBino("01"), "0100000002");
}

TEST_F(BillClose, VoidingDeletesTheBillAndGivesBackOnlyTheLastNumber) {
    struct Case {
        const char* name;
        bool laterTaken;
        const char* next;
    };
    const Case cases[] = {{"still the last", false, "0200000005"},
                          {"a later one taken", true, "0200000007"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNextBino("02", "0200000005");
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("02");
        d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
        d.typeCell(w->dw_2, 2, "mtrl_id", "A00002");
        if (c.laterTaken) {
            setNextBino("02", "0200000007");
        }
        d.click(w->cb_del);
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(headers(), QStringList());
        EXPECT_EQ(count("curr_bill_detail"), 0);
        EXPECT_EQ(nextBino("02"), QString::fromLatin1(c.next));
        EXPECT_TRUE(d.boxes().empty());
    }
}

TEST_F(BillClose, VoidingAPendingBillLeavesItsNumberUsed) {
    pendingBill("0300000004", {"A00001"});
    pendingBill("0300000005", {"A00002"});
    setNextBino("03", "0300000006");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("030300000005");
    d.click(w->cb_del);
    EXPECT_EQ(headers(), QStringList({"0300000004|0"}));
    EXPECT_EQ(lines("0300000005"), QStringList());
    EXPECT_EQ(lines("0300000004").size(), 1);
    EXPECT_EQ(nextBino("03"), "0300000006");
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(BillClose, AFailedVoidIsToldAndTheBillStaysOpen) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    exec(
        "CREATE TRIGGER refuse BEFORE DELETE ON curr_bill "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    d.answerBoxes({1});
    d.click(w->cb_del);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, "提示");
    EXPECT_TRUE(ui::isValid(w));
    EXPECT_EQ(headers(), QStringList({"0100000001|1"}));
    exec("DROP TRIGGER refuse");
    d.click(w->cb_del);
    EXPECT_EQ(headers(), QStringList());
    EXPECT_EQ(nextBino("01"), "0100000001");
}

// Closing does its two steps in one transaction: when the drop of the bill is refused, the first
// step goes back too. A viewed bill stays viewed (the next login drops its copy) instead of its
// copy turning pending beside the posted bill; an empty new bill keeps its number instead of
// giving it back while its header stays.
TEST_F(BillClose, ClosingIsBothStepsOrNeither) {
    viewedBill(QStringLiteral("0200000003"), QStringLiteral("2026-12-10"));
    setNextBino("01", "0100000010");
    exec(
        "CREATE TRIGGER refuse BEFORE DELETE ON curr_bill "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    {
        ui::testing::Driver d;
        auto* viewed = d.open<w_public_bill>("020200000003q");
        ASSERT_NE(viewed, nullptr);
        d.answerBoxes({1});
        d.click(viewed->cb_exit);
        EXPECT_FALSE(ui::isValid(viewed));
        // The bill stays viewed until the next login: the operator is told.
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_TRUE(boxTexts(d)[0].startsWith(kNotReleased)) << qPrintable(boxTexts(d)[0]);
        EXPECT_TRUE(boxTexts(d)[0].contains(kEngineWords)) << qPrintable(boxTexts(d)[0]);
        EXPECT_TRUE(boxTexts(d)[0].contains(QStringLiteral("refused")));
        auto* fresh = d.open<w_public_bill>("01");
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->curr_bino, "0100000010");
        d.click(fresh->cb_exit);
        EXPECT_FALSE(ui::isValid(fresh));
    }
    EXPECT_EQ(rows("SELECT bi_no, bi_status FROM bill"), QStringList({"0200000003|3"}));
    EXPECT_EQ(headers(), QStringList({"0100000010|0", "0200000003|1"}));
    EXPECT_EQ(nextBino("01"), "0100000011");

    // Once the drop goes through, both steps are done.
    exec("DROP TRIGGER refuse");
    {
        ui::testing::Driver d;
        auto* viewed = d.open<w_public_bill>("020200000003q");
        ASSERT_NE(viewed, nullptr);
        d.click(viewed->cb_exit);
    }
    EXPECT_EQ(rows("SELECT bi_no, bi_status FROM bill"), QStringList({"0200000003|1"}));
    EXPECT_EQ(headers(), QStringList({"0100000010|0"}));
}
TEST_F(BillClose, ALineCountThatFailsKeepsTheBill) {
    setNextBino("01", "0100000010");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    exec("ALTER TABLE curr_bill_detail RENAME TO curr_bill_detail_away");
    d.click(w->cb_exit);
    exec("ALTER TABLE curr_bill_detail_away RENAME TO curr_bill_detail");
    EXPECT_EQ(headers(), QStringList({"0100000010|0"}));
    EXPECT_EQ(nextBino("01"), "0100000011");
}

TEST_F(BillClose, FailedReleaseAndLayoutStoreAreToldAndTheWindowCloses) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    exec(
        "CREATE TRIGGER refuse_layout BEFORE UPDATE ON system_status "
        "BEGIN SELECT RAISE(ABORT, 'layout refused'); END");
    exec(
        "CREATE TRIGGER refuse_release BEFORE UPDATE ON curr_bill "
        "BEGIN SELECT RAISE(ABORT, 'release refused'); END");
    d.answerBoxes({1, 1});
    d.click(w->cb_exit);
    EXPECT_FALSE(ui::isValid(w));
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].title, "");
    EXPECT_TRUE(d.boxes()[0].text.contains("layout refused"));
    EXPECT_TRUE(boxTexts(d)[1].startsWith(kNotReleased)) << qPrintable(boxTexts(d)[1]);
    EXPECT_TRUE(boxTexts(d)[1].contains(kEngineWords)) << qPrintable(boxTexts(d)[1]);
    EXPECT_TRUE(boxTexts(d)[1].contains(QStringLiteral("release refused")));
    EXPECT_EQ(headers(), QStringList({"0100000001|1"}));
}

TEST_F(BillClose, ABillHeldElsewhereIsNeitherOpenedNorReleased) {
    pendingBill("0100000003", {"A00001"}, 1);  // open in another client's window
    {
        ui::testing::Driver d;
        d.answerBoxes({1});
        EXPECT_EQ(d.open<w_public_bill>("010100000003"), nullptr);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, "提示");
        EXPECT_EQ(ui::findWindow<w_public_bill>(), nullptr);
    }
    EXPECT_EQ(headers(), QStringList({"0100000003|1"}));
    EXPECT_EQ(lines("0100000003").size(), 1);
    // Released by its client, it opens here; then a second client cannot take it.
    exec("UPDATE curr_bill SET bi_status = 0");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("010100000003");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(headers(), QStringList({"0100000003|1"}));
    const std::unique_ptr<db::Transaction> client = secondClient();
    db::Transaction& other = *client;
    ASSERT_TRUE(other.isConnected());
    EXPECT_EQ(other.execute("UPDATE curr_bill SET bi_status = 1 WHERE bi_no = '0100000003' "
                            "AND bi_status = 0"),
              0);
    EXPECT_EQ(other.sqlNRows(), 0);
    d.click(w->cb_exit);
    EXPECT_EQ(headers(), QStringList({"0100000003|0"}));
}

TEST_F(BillClose, ANewBillWhoseNumberIsHeldElsewhereClosesAndLeavesThatBill) {
    pendingBill("0100000001", {"A00001"});  // left under the number by an old numbering
    ui::testing::Driver d;
    d.answerBoxes({1});
    EXPECT_EQ(d.open<w_public_bill>("01"), nullptr);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/在更新单据头时,产生错误"}));
    EXPECT_EQ(headers(), QStringList({"0100000001|0"}));
    EXPECT_EQ(lines("0100000001").size(), 1);
    EXPECT_EQ(nextBino("01"), "0100000002");
    // The next new bill takes the following number.
    auto* w = d.open<w_public_bill>("01");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->curr_bino, "0100000002");
}

// The system is initialised while the window holds a new bill, and another client opens a new
// bill under the same number: closing or voiding the window leaves that bill open, whole and
// numbered as the other client left it.
TEST_F(BillClose, AfterTheNumberingStartsAgainTheBillAnotherClientOpenedUnderTheNumberStays) {
    const std::unique_ptr<db::Transaction> other = secondClient();
    struct Case {
        const char* name;
        bool voided;
        bool otherLine;  // the other client's bill has a line (else it is still empty)
    };
    const Case cases[] = {
        {"closed", false, true},
        {"closed, both bills empty", false, false},
        {"voided", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM curr_bill");
        setNextBino("01", "0100000001");
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        ASSERT_NE(w, nullptr);
        if (c.otherLine) {
            d.typeCell(w->dw_2, 1, "mtrl_id", "A00002");
        }
        // The reset, then the other client's new bill under the number the window holds.
        ASSERT_EQ(other->execute("DELETE FROM curr_bill"), 0);
        ASSERT_EQ(other->execute("UPDATE bill_type SET bt_next_bino = '0100000002' "
                                 "WHERE bt_id = '01'"),
                  0);
        ASSERT_EQ(other->execute("INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_operator, "
                                 "bi_status) VALUES ('0100000001', '01', '2026-12-10', '李四', 1)"),
                  0);
        if (c.otherLine) {
            ASSERT_EQ(other->execute("INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, "
                                     "bd_units, bd_qntty, bd_uprice) VALUES ('0100000001', 1, "
                                     "'A00001', '根', 3, 2.5)"),
                      0);
        }
        if (c.voided) {
            d.answerBoxes({1});
        }
        d.click(c.voided ? w->cb_del : w->cb_exit);
        EXPECT_FALSE(ui::isValid(w));
        // Closing leaves the bill without a word; voiding it says it is gone, as posting does.
        EXPECT_EQ(boxTexts(d), c.voided ? QStringList({kGone}) : QStringList());
        d.clearBoxes();
        EXPECT_EQ(rows("SELECT bi_operator, bi_status FROM curr_bill WHERE bi_no = '0100000001'"),
                  QStringList({"李四|1"}));
        EXPECT_EQ(lines("0100000001").size(), c.otherLine ? 1 : 0);
        EXPECT_EQ(nextBino("01"), "0100000002");
    }
}

// The check whether the window still holds its bill fails: closing, voiding and typing each say
// that their step failed, with the database's reason, and write nothing; the window closes only
// when it was closing. Once the database answers again, the window's bill is its own.
TEST_F(BillClose, ACheckOfTheBillThatFailsIsToldAndWritesNothing) {
    struct Case {
        const char* name;
        void (*act)(ui::testing::Driver&, w_public_bill&);
        QString box;
        int times;  // a header's save is tried at the change and again as the focus leaves it
        bool closes;
    };
    const Case cases[] = {
        {"typed",
         [](ui::testing::Driver& d, w_public_bill& w) {
             d.typeCell(w.dw_1, 1, QStringLiteral("bi_rmk"), QStringLiteral("急"));
         },
         QStringLiteral("提示/在更新单据头信息时,产生错误"), 2, false},
        {"voided", [](ui::testing::Driver& d, w_public_bill& w) { d.click(w.cb_del); },
         QStringLiteral("提示/在作废单据时,产生错误,单据未作废"), 1, false},
        {"closed", [](ui::testing::Driver& d, w_public_bill& w) { d.click(w.cb_exit); },
         QStringLiteral("提示/在更新单据活动标志时,产生错误"), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("01");
        ASSERT_NE(w, nullptr);
        d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
        const QString bino = w->curr_bino;
        exec("ALTER TABLE curr_bill RENAME TO curr_bill_away");
        for (int i = 0; i < c.times; ++i) {
            d.answerBoxes({1});
        }
        c.act(d, *w);
        exec("ALTER TABLE curr_bill_away RENAME TO curr_bill");
        const QStringList boxes = boxTexts(d);
        ASSERT_EQ(boxes.size(), c.times) << qPrintable(boxes.join(u';'));
        for (const QString& box : boxes) {
            EXPECT_TRUE(box.startsWith(c.box + QLatin1Char('\n'))) << qPrintable(box);
            EXPECT_TRUE(box.contains(kEngineWords)) << qPrintable(box);
        }
        EXPECT_EQ(ui::isValid(w), !c.closes);
        EXPECT_EQ(rows("SELECT bi_no, bi_status, bi_rmk FROM curr_bill"),
                  QStringList({bino + QStringLiteral("|1|<null>")}));
        EXPECT_EQ(lines(bino).size(), 1);
        if (!c.closes) {
            // The window's bill is still its own: voided now, without a word.
            d.clearBoxes();
            d.click(w->cb_del);
            EXPECT_FALSE(ui::isValid(w));
            EXPECT_TRUE(d.boxes().empty()) << qPrintable(boxTexts(d).join(u';'));
            EXPECT_EQ(headers(), QStringList());
        }
        exec("DELETE FROM curr_bill");
    }
}

TEST_F(BillClose, ANumberingOverflowOpensNoBill) {
    setNextBino("02", "0299999999");
    ui::testing::Driver d;
    d.answerBoxes({1, 1, 1});
    EXPECT_EQ(d.open<w_public_bill>("02"), nullptr);
    EXPECT_EQ(entryAt(boxTexts(d), -1), "提示/在更新单据头时,产生错误");
    EXPECT_EQ(d.boxes().size(), 3u);
    EXPECT_EQ(headers(), QStringList());
    EXPECT_EQ(nextBino("02"), "0299999999");
}

TEST_F(BillClose, AnotherWindowClosesTheBillWindowThroughItsCloseButton) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    d.typeCell(w->dw_2, 1, "mtrl_id", "A00001");
    // The pending list presses the open bill's close button before it opens another bill: the
    // same button, pressed where it stands.
    auto* open = ui::findWindow<w_public_bill>();
    ASSERT_EQ(open, w);
    d.click(open->cb_exit);
    EXPECT_EQ(ui::findWindow<w_public_bill>(), nullptr);
    EXPECT_EQ(headers(), QStringList({"0100000001|0"}));
    auto* next = d.open<w_public_bill>("010100000001");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(headers(), QStringList({"0100000001|1"}));
}

TEST_F(BillClose, HelpOpensTheBillTopic) {
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    QString topic;
    d.onResponse<w_help>([&](w_help& h) {
        topic = ui::message().stringParm;
        ui::close(&h);
    });
    d.click(w->cb_help);
    EXPECT_EQ(topic, "标题08");
    EXPECT_TRUE(ui::isValid(w));
}

}  // namespace
}  // namespace dulo::client::testing
