// Posting, reverse posting and printing from the bill window, as an operator clicks them.

#include "client/app/operators_online.h"
#include "client/bills/posting.h"
#include "client/billtables/bill_life.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/db/work.h"
#include "tests/client/bills/bill_fixture.h"
#include "tests/support/engine.h"

#include <QElapsedTimer>

#include <functional>
#include <utility>

namespace dulo::client::testing {
namespace {

const QString kConfirm =
    QStringLiteral("提示/草稿单据一旦存盘,就不能再作修改了.\n    您真的要存盘吗?");
const QString kFinal = QStringLiteral("提示/在进行单据过账时,产生错误,过账失败!");
const QString kGone =
    QStringLiteral("提示/此单据已不存在,可能已被其他用户过账、作废或反过账,本窗口将关闭");
const QString kReleased = QStringLiteral(
    "提示/此单据已被其他用户放回待处理业务,本窗口将关闭。请从待处理业务中重新打开此单据");
const QString kViewEnded = QStringLiteral(
    "提示/其他用户登录时结束了本窗口对此单据的查看,此单据仍是已过账单据,"
    "本窗口将关闭。请从单据查询中重新打开此单据");

class PostingWindow : public BillDatabase {
  protected:
    void SetUp() override {
        BillDatabase::SetUp();
        exec("INSERT INTO operators (op_id, op_name) VALUES (7, '张三')");
        exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 7, '001')");
    }

    // Store and department chosen in the header, then the lines typed into the grid.
    void enter(ui::testing::Driver& d, w_public_bill& w,
               std::initializer_list<std::pair<const char*, const char*>> lines) {
        d.chooseCell(w.dw_1, 1, QStringLiteral("sc_id"), QStringLiteral("总库"));
        d.chooseCell(w.dw_1, 1, QStringLiteral("bi_dept"), QStringLiteral("生产部"));
        int row = 0;
        for (const auto& [goods, quantity] : lines) {
            ++row;
            d.typeCell(w.dw_2, row, QStringLiteral("mtrl_id"), QString::fromLatin1(goods));
            d.typeCell(w.dw_2, row, QStringLiteral("bd_qntty"), QString::fromLatin1(quantity));
        }
    }

    // A bill of one line in store 001, open for editing (`table` curr_bill, status 0 until the
    // window takes it) or posted and copied back for viewing (`table` bill, status 3).
    void oneLineBill(const char* table, const QString& bino, const char* goods, const char* units,
                     double quantity, double price) {
        const QString t = QString::fromLatin1(table);
        const bool posted = t == QLatin1String("bill");
        exec(QStringLiteral("INSERT INTO %1 (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, "
                            "bi_status) VALUES (?, ?, '2026-12-10', '001', '生产部', '张三', ?)")
                 .arg(t),
             {bino, bino.left(2), posted ? 3 : 0});
        exec(QStringLiteral("INSERT INTO %1_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                            "bd_uprice) VALUES (?, 1, ?, ?, ?, ?)")
                 .arg(t),
             {bino, QString::fromLatin1(goods), QString::fromUtf8(units), quantity, price});
        if (posted) {
            exec("INSERT INTO curr_bill SELECT * FROM bill WHERE bi_no = ?", {bino});
            exec("UPDATE curr_bill SET bi_status = 1 WHERE bi_no = ?", {bino});
            exec("INSERT INTO curr_bill_detail SELECT * FROM bill_detail WHERE bi_no = ?", {bino});
        }
    }

    // The window of the bill, as the pending list (edit) or the bill query (view) opens it.
    static w_public_bill* openBill(ui::testing::Driver& d, const QString& bino, bool view) {
        return d.open<w_public_bill>(bino.left(2) + bino +
                                     (view ? QStringLiteral("q") : QString()));
    }

    // The bill shown for viewing reversed as the operator does it: the window asks once, is
    // answered Yes, and closes.
    void reverseInWindow(const QString& bino) {
        ui::testing::Driver d;
        auto* w = openBill(d, bino, true);
        ASSERT_NE(w, nullptr);
        d.answerBoxes({1});
        d.click(w->cb_fgz);
        EXPECT_EQ(boxTexts(d), QStringList({"提示/您真的要对此单据进行反过账吗?"}));
        EXPECT_FALSE(ui::isValid(w));
    }

    // 系统初始化 on another client, which then opens a new bill under `bino` and fills it in: the
    // header in store 001 with the department and the operator, one line of the goods.
    void initialisedThenOpened(db::Transaction& other, const QString& bino, const char* dept,
                               const char* opName, const char* goods, const char* units,
                               double quantity) {
        {
            db::Work work(other);
            ASSERT_EQ(clearBills(other), 0) << qPrintable(other.sqlErrText());
            ASSERT_TRUE(work.commit());
        }
        ASSERT_EQ(
            other.execute(QStringLiteral("INSERT INTO curr_bill (bi_no, bt_id, bi_date, "
                                         "sc_id, bi_dept, bi_operator, bi_status) VALUES "
                                         "(?, ?, '2026-12-10', '001', ?, ?, 1)"),
                          {bino, bino.left(2), QString::fromUtf8(dept), QString::fromUtf8(opName)}),
            0)
            << qPrintable(other.sqlErrText());
        ASSERT_EQ(
            other.execute(QStringLiteral("INSERT INTO curr_bill_detail (bi_no, bd_item, "
                                         "mtrl_id, bd_units, bd_qntty, bd_uprice) VALUES "
                                         "(?, 1, ?, ?, ?, 0)"),
                          {bino, QString::fromLatin1(goods), QString::fromUtf8(units), quantity}),
            0)
            << qPrintable(other.sqlErrText());
    }

    QString costOf(const char* goods) {
        return value(QStringLiteral("SELECT bprice FROM mtrl_price WHERE mtrl_id = ?"),
                     {QString::fromLatin1(goods)})
            .toString();
    }

    // The goods' stock in store 001.
    void stocked(const char* goods, double quantity) {
        exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES "
                            "(?, '001', ?, 0)"),
             {QString::fromLatin1(goods), quantity});
    }

    QString stockOf(const char* goods) {
        return value(QStringLiteral("SELECT ms_qntty FROM mtrl_store WHERE mtrl_id = ? AND "
                                    "sc_id = '001'"),
                     {QString::fromLatin1(goods)})
            .toString();
    }
};

TEST_F(PostingWindow, ANewBillPostsAndTheNextBillOfTheKindFollows) {
    setNextBino("01", "0100000007");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    ASSERT_NE(w, nullptr);
    // Three bills in a row in one window: each posts, and the window moves on to the next.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString bino = QStringLiteral("01%1").arg(7 + i, 8, 10, QLatin1Char('0'));
        ASSERT_EQ(w->curr_bino, bino);
        enter(d, *w, {{"A00001", "10"}});
        d.clearBoxes();
        d.answerBoxes({1});
        d.click(w->cb_save);
        EXPECT_EQ(boxTexts(d), QStringList({kConfirm}));
        EXPECT_EQ(value("SELECT bi_operator FROM bill WHERE bi_no = ?", {bino}).toString(),
                  QStringLiteral("张三"));
        EXPECT_EQ(value("SELECT count(*) FROM bill_detail WHERE bi_no = ?", {bino}).toInt(), 1);
        EXPECT_EQ(stockOf("A00001"), QString::number(10 * (i + 1)));
        ASSERT_TRUE(ui::isValid(w));
        EXPECT_EQ(w->title(), QStringLiteral("货品入库单"));
        EXPECT_EQ(w->dw_2->rowCount(), 20);
        EXPECT_TRUE(w->dw_2->getItem(1, "mtrl_id").isNull());
    }
    EXPECT_EQ(headers(), QStringList({"0100000010|1"}));
    EXPECT_EQ(nextBino("01"), "0100000011");
    // 10 at the default price 2.5 onto no stock: the cost is the price.
    EXPECT_EQ(value("SELECT bprice FROM mtrl_price WHERE mtrl_id = 'A00001'").toDouble(), 2.5);
}

TEST_F(PostingWindow, AnEditedBillClosesWhenPostedAndStaysOpenWhenItFails) {
    exec(
        "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES ('A00001', '001', "
        "5, 0)");
    struct Case {
        const char* bino;
        const char* quantity;
        QStringList boxes;
        bool posted;
    };
    const Case cases[] = {
        {"0200000001", "7", {kConfirm, "警告/库存余额出现负数", kFinal}, false},
        {"0200000002", "4", {kConfirm}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bino);
        const QString bino = QString::fromLatin1(c.bino);
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, "
            "bi_status) VALUES (?, '02', '2026-12-10', '001', '生产部', '张三', 0)",
            {bino});
        exec(
            "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
            "bd_uprice) VALUES (?, 1, 'A00001', '根', ?, 0)",
            {bino, QString::fromLatin1(c.quantity).toDouble()});
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>(QStringLiteral("02") + bino);
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < c.boxes.size(); ++i) {
            d.answerBoxes({1});
        }
        d.click(w->cb_save);
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_EQ(ui::isValid(w), !c.posted) << "an edited bill's window closes once posted";
        EXPECT_EQ(value("SELECT count(*) FROM bill WHERE bi_no = ?", {bino}).toInt(),
                  c.posted ? 1 : 0);
        if (!c.posted) {
            // The bill again, with its line and 20 blank lines.
            EXPECT_EQ(w->dw_2->rowCount(), 21);
            EXPECT_EQ(w->dw_2->getItemString(1, "mtrl_id"), QStringLiteral("A00001"));
            EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|7|0"}));
        }
    }
    EXPECT_EQ(stockOf("A00001"), QStringLiteral("1"));
}

// The network edition's server stops answering while a bill posts: the operator waits the
// busy time and a moment, is told that the connection is lost, and nothing is booked. With the
// server running again the same window posts the bill.
TEST_F(PostingWindow, APostingOnAServerThatStopsAnsweringFailsWithinTheBusyTime) {
    if (!dulo::testing::onServer()) {
        GTEST_SKIP() << "about the network edition's server";
    }
    setNextBino("01", "0100000001");
    application->sqlca.setBusyTimeout(500);
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("01");
    ASSERT_NE(w, nullptr);
    enter(d, *w, {{"A00001", "10"}});
    d.clearBoxes();
    {
        dulo::testing::FrozenServer frozen(application->sqlca);
        ASSERT_TRUE(frozen.frozen());
        d.answerBoxes({1, 1});
        QElapsedTimer clock;
        clock.start();
        d.click(w->cb_save);
        EXPECT_LT(clock.elapsed(), 4000) << "the posting waited past the busy time";
        // The loss first; then the window's own word on the posting it could not make.
        ASSERT_EQ(d.boxes().size(), 2u) << boxTexts(d).join(u'|').toStdString();
        EXPECT_EQ(
            boxTexts(d).at(0),
            QStringLiteral("/数据库服务器在 2 秒内没有应答，连接已断开，下一次操作时重新连接。"));
    }
    EXPECT_EQ(stockOf("A00001"), QString());
    EXPECT_EQ(value("SELECT count(*) FROM bill").toInt(), 0);
    ASSERT_TRUE(ui::isValid(w));
    d.clearBoxes();
    d.answerBoxes({1});
    d.click(w->cb_save);
    EXPECT_EQ(boxTexts(d), QStringList({kConfirm}));
    EXPECT_EQ(stockOf("A00001"), QStringLiteral("10"));
    EXPECT_EQ(value("SELECT count(*) FROM bill_detail WHERE bi_no = '0100000001'").toInt(), 1);
}

TEST_F(PostingWindow, AViewedBillReversesAndClosesOnlyWhenDatedOnOrAfterTheWorkDate) {
    exec(
        "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES ('A00001', '001', "
        "10, 0)");
    struct Case {
        const char* bino;
        const char* date;
        bool offered;
    };
    const Case cases[] = {
        {"0300000001", "2026-12-09", false},  // the day before the work date
        {"0300000002", "2026-12-10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bino);
        const QString bino = QString::fromLatin1(c.bino);
        // A posted return of 4, copied back for viewing as the bill query does.
        exec(
            "INSERT INTO bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, bi_status) "
            "VALUES (?, '03', ?, '001', '生产部', '张三', 3)",
            {bino, QString::fromLatin1(c.date)});
        exec(
            "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice) "
            "VALUES (?, 1, 'A00001', '根', 4, 0)",
            {bino});
        exec("INSERT INTO curr_bill SELECT * FROM bill WHERE bi_no = ?", {bino});
        exec("UPDATE curr_bill SET bi_status = 1 WHERE bi_no = ?", {bino});
        exec("INSERT INTO curr_bill_detail SELECT * FROM bill_detail WHERE bi_no = ?", {bino});
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>(QStringLiteral("03") + bino + QStringLiteral("q"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cb_fgz.isEnabled(), c.offered);
        if (!c.offered) {
            ui::close(w);
            continue;
        }
        d.answerBoxes({1});
        d.click(w->cb_fgz);
        EXPECT_EQ(boxTexts(d), QStringList({"提示/您真的要对此单据进行反过账吗?"}));
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(value("SELECT count(*) FROM bill WHERE bi_no = ?", {bino}).toInt(), 0);
        EXPECT_EQ(value("SELECT count(*) FROM curr_bill WHERE bi_no = ?", {bino}).toInt(), 0);
        EXPECT_EQ(stockOf("A00001"), QStringLiteral("6"));
    }
    // The bill that was only viewed is posted again.
    EXPECT_EQ(value("SELECT bi_status FROM bill WHERE bi_no = '0300000001'").toInt(), 1);
}

// A reversed bill never comes back as a pending bill: its viewed copy goes in the reversal's own
// transaction. Here the database refuses to drop the copy once the posted bill is gone, as a
// close that fails after the reversal (busy, a full disk, a lost server, a client killed before
// it) leaves it; the next login's repair then finds no copy to make pending, and the stock is
// taken back once.
TEST_F(PostingWindow, AReversedBillNeverComesBackAsAPendingBill) {
    stocked("A00001", 10);
    const QString bino = QStringLiteral("0300000002");
    // A posted return of 4, shown for viewing.
    oneLineBill("bill", bino, "A00001", "根", 4, 0);
    const QStringList refuse =
        dulo::testing::onServer()
            ? QStringList{QStringLiteral(
                              "CREATE OR REPLACE FUNCTION keep_copy() RETURNS trigger LANGUAGE "
                              "plpgsql AS 'BEGIN IF NOT EXISTS (SELECT 1 FROM bill WHERE bi_no = "
                              "OLD.bi_no) THEN RAISE EXCEPTION ''copy kept''; END IF; RETURN OLD; "
                              "END'"),
                          QStringLiteral("CREATE TRIGGER keep_copy BEFORE DELETE ON curr_bill FOR "
                                         "EACH ROW EXECUTE FUNCTION keep_copy()")}
            : QStringList{QStringLiteral(
                  "CREATE TRIGGER keep_copy BEFORE DELETE ON curr_bill WHEN NOT EXISTS (SELECT 1 "
                  "FROM bill WHERE bi_no = OLD.bi_no) BEGIN SELECT RAISE(ABORT, 'copy kept'); "
                  "END")};
    for (const QString& statement : refuse) {
        exec(statement);
    }
    reverseInWindow(bino);
    exec(dulo::testing::onServer() ? "DROP TRIGGER keep_copy ON curr_bill"
                                   : "DROP TRIGGER keep_copy");

    // The next login while nobody is online.
    ASSERT_TRUE(repairInterruptedBills(application->sqlca));
    EXPECT_EQ(headers(), QStringList()) << "no pending bill to post a second time";
    EXPECT_EQ(value("SELECT count(*) FROM curr_bill_detail").toInt(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM bill").toInt(), 0);
    EXPECT_EQ(stockOf("A00001"), QStringLiteral("6"));
}

TEST_F(PostingWindow, StockAndCostMoveByTheLinesAsStoredWhenAnotherClientChangedThem) {
    // A receipt of 10 根 at 2.5, open in the window (or posted and viewed), whose stored line a
    // second client changes after the window has read it.
    struct Case {
        const char* change;
        bool reverse;
        const char* archived;  // the stored line when the command ran: item|goods|units|qty|price
        const char* stock;     // of A00001 in 001 afterwards
        const char* cost;
    };
    const Case cases[] = {
        // Posted onto no stock: the cost is the line's base-unit price.
        {"bd_qntty = 5", false, "1|A00001|根|5|2.5", "5", "2.5"},
        {"bd_units = '捆'", false, "1|A00001|捆|10|2.5", "120", "0.208"},  // 12 根 a 捆
        {"bd_uprice = 4", false, "1|A00001|根|10|4", "10", "4"},
        // Reversed from 200 at 2: (200 × 2 − q × u) / (200 − q).
        {"bd_qntty = 5", true, "1|A00001|根|5|2.5", "195", "1.987"},
        {"bd_units = '捆'", true, "1|A00001|捆|10|2.5", "80", "4.688"},
        {"bd_uprice = 4", true, "1|A00001|根|10|4", "190", "1.895"},
    };
    auto other = secondClient();
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.change) + (c.reverse ? " reversed" : " posted"));
        exec("DELETE FROM mtrl_store");
        exec("UPDATE mtrl_price SET bprice = 2 WHERE mtrl_id = 'A00001'");
        if (c.reverse) {
            exec(
                "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES ('A00001', "
                "'001', 200, 0)");
        }
        const QString bino = QStringLiteral("01%1").arg(++serial, 8, 10, QLatin1Char('0'));
        oneLineBill(c.reverse ? "bill" : "curr_bill", bino, "A00001", "根", 10, 2.5);
        ui::testing::Driver d;
        auto* w = openBill(d, bino, c.reverse);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->dw_2->getItemString(1, "bd_units"), QStringLiteral("根"));
        // Reversal books what it deletes from the posted lines.
        const QString table =
            c.reverse ? QStringLiteral("bill_detail") : QStringLiteral("curr_bill_detail");
        ASSERT_EQ(other->execute(QStringLiteral("UPDATE %1 SET %2 WHERE bi_no = ?")
                                     .arg(table, QString::fromUtf8(c.change)),
                                 {bino}),
                  0)
            << qPrintable(other->sqlErrText());
        const QString archived = select(QStringLiteral("SELECT bd_item, mtrl_id, bd_units, "
                                                       "bd_qntty, bd_uprice FROM %1 WHERE "
                                                       "bi_no = ?")
                                            .arg(table),
                                        {bino})
                                     .join(QLatin1Char(';'));
        EXPECT_EQ(archived, QString::fromUtf8(c.archived));

        d.answerBoxes({1});
        d.click(c.reverse ? w->cb_fgz : w->cb_save);
        EXPECT_EQ(d.boxes().size(), 1U) << qPrintable(boxTexts(d).join(QLatin1Char(';')));
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(stockOf("A00001"), QString::fromLatin1(c.stock));
        EXPECT_EQ(costOf("A00001"), QString::fromLatin1(c.cost));
        if (!c.reverse) {
            EXPECT_EQ(select(QStringLiteral("SELECT bd_item, mtrl_id, bd_units, bd_qntty, "
                                            "bd_uprice FROM bill_detail WHERE bi_no = ?"),
                             {bino}),
                      QStringList({QString::fromUtf8(c.archived)}));
        }
        EXPECT_EQ(value("SELECT count(*) FROM bill WHERE bi_no = ?", {bino}).toInt(),
                  c.reverse ? 0 : 1);
    }
}

TEST_F(PostingWindow, AQuantityStillBeingTypedIsSavedAndBookedByThePosting) {
    oneLineBill("curr_bill", QStringLiteral("0100000001"), "A00001", "根", 10, 2.5);
    ui::testing::Driver d;
    auto* w = openBill(d, QStringLiteral("0100000001"), false);
    ASSERT_NE(w, nullptr);
    d.clickCell(w->dw_2, 1, QStringLiteral("bd_qntty"));
    ASSERT_NE(w->dw_2.editor(), nullptr);
    d.typeKeys(*w->dw_2.editor(), QStringLiteral("7"));
    d.answerBoxes({1});
    d.click(w->cb_save);
    EXPECT_EQ(boxTexts(d), QStringList({kConfirm}));
    EXPECT_FALSE(ui::isValid(w));
    EXPECT_EQ(stockOf("A00001"), QStringLiteral("7"));
    EXPECT_EQ(select(QStringLiteral("SELECT bd_qntty FROM bill_detail WHERE bi_no = ?"),
                     {QStringLiteral("0100000001")}),
              QStringList({"7"}));
}

TEST_F(PostingWindow, ALineThatCannotBeTurnedIntoBaseUnitsIsRefusedInTheCommandsOwnWords) {
    // 铜线 comes in 卷 of 0 米: a line in 卷 has no base quantity.
    struct Case {
        bool reverse;
        const char* box;
    };
    const Case cases[] = {
        {false, "提示/单据第1行(货品A00005)的数量、单价或计量单位无法换算成基本单位,不能过账"},
        {true, "提示/单据第1行(货品A00005)的数量、单价或计量单位无法换算成基本单位,不能反过账"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const QString bino = QStringLiteral("02%1").arg(++serial, 8, 10, QLatin1Char('0'));
        oneLineBill(c.reverse ? "bill" : "curr_bill", bino, "A00005", "卷", 2, 0);
        ui::testing::Driver d;
        auto* w = openBill(d, bino, c.reverse);
        ASSERT_NE(w, nullptr);
        d.answerBoxes({1});
        d.click(c.reverse ? w->cb_fgz : w->cb_save);
        EXPECT_EQ(boxTexts(d), QStringList({QString::fromUtf8(c.box)}));
        EXPECT_TRUE(ui::isValid(w));
        EXPECT_EQ(value("SELECT count(*) FROM bill WHERE bi_no = ?", {bino}).toInt(),
                  c.reverse ? 1 : 0);
    }
}

TEST_F(PostingWindow, ABillThatAnotherClientTookAwayIsSaidToBeGoneAndItsWindowCloses) {
    stocked("A00001", 50);
    auto other = secondClient();
    struct Case {
        const char* name;
        const char* bino;  // empty: a new bill of kind 02 entered in the window
        bool reverse;
        std::function<void(const QString&)> takeAway;
    };
    const Case cases[] = {
        {"a new bill voided", "", false,
         [&](const QString& no) {
             ASSERT_EQ(
                 other->execute(QStringLiteral("DELETE FROM curr_bill WHERE bi_no = ?"), {no}), 0);
         }},
        {
            "an edited bill posted",
            "0200000001",
            false,
            [&](const QString& no) {
                const std::optional<PostingBill> bill = readCurrentBill(*other, no.left(2), no);
                ASSERT_TRUE(bill.has_value());
                ASSERT_TRUE(postBill(*other, *bill).ok);
            },
        },
        {"a viewed bill reversed", "0200000002", true,
         [&](const QString& no) {
             // A login while nobody counted as online ends the viewing; the other client opens
             // the bill for viewing, reverses it and closes its window.
             {
                 db::Work work(*other);
                 ASSERT_EQ(restBills(*other), 0);
                 ASSERT_TRUE(work.commit());
             }
             ASSERT_TRUE(copyBack(*other, no));
             PostingBill bill;
             ASSERT_EQ(readBill(*other, PostingDirection::Reverse, no.left(2), no, &bill), 0);
             ASSERT_TRUE(reverseBill(*other, bill).ok);
             ASSERT_EQ(dropBill(*other, kCurrentBill, no), 0);
         }},
    };
    setNextBino("02", "0200000005");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString bino = QString::fromLatin1(c.bino);
        ui::testing::Driver d;
        w_public_bill* w = nullptr;
        if (bino.isEmpty()) {
            w = d.open<w_public_bill>("02");
            ASSERT_NE(w, nullptr);
            enter(d, *w, {{"A00001", "10"}});
            bino = w->curr_bino;
        } else {
            oneLineBill(c.reverse ? "bill" : "curr_bill", bino, "A00001", "根", 10, 0);
            w = openBill(d, bino, c.reverse);
            ASSERT_NE(w, nullptr);
        }
        const QString next = nextBino("02");
        c.takeAway(bino);
        const QString stock = stockOf("A00001");
        d.answerBoxes({1});
        d.click(c.reverse ? w->cb_fgz : w->cb_save);
        EXPECT_EQ(boxTexts(d), QStringList({kGone}));
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(stockOf("A00001"), stock) << "booked once, by the other client";
        EXPECT_EQ(nextBino("02"), next) << "no number given back";
        EXPECT_EQ(value("SELECT count(*) FROM curr_bill WHERE bi_no = ?", {bino}).toInt(), 0);
    }
    // The edited bill's 10 went out, the viewed bill's 10 came back.
    EXPECT_EQ(stockOf("A00001"), QStringLiteral("50"));
}

// Another client acts while a box stands before the operator.
class WhileAsked : public ui::testing::Driver {
  public:
    int messageBox(const ui::BoxRequest& box) override {
        if (meanwhile) {
            std::exchange(meanwhile, {})();
        }
        return Driver::messageBox(box);
    }
    std::function<void()> meanwhile;
};

// Another client has put a pending bill of its own under the number of the bill in the window:
// the window's bill is gone, and posting it neither books that bill nor signs it.
TEST_F(PostingWindow, ABillReplacedUnderItsNumberIsGoneAndTheOtherBillKeepsItsOperator) {
    stocked("A00001", 50);
    auto other = secondClient();
    const auto replace = [&](const QString& no) {
        for (const char* sql :
             {"DELETE FROM curr_bill WHERE bi_no = ?",
              "INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, "
              "bi_status) VALUES (?, '02', '2026-12-11', '001', '销售部', '李四', 0)",
              "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
              "bd_uprice) VALUES (?, 1, 'A00001', '根', 3, 0)"}) {
            ASSERT_EQ(other->execute(QString::fromUtf8(sql), {no}), 0)
                << qPrintable(other->sqlErrText());
        }
    };
    struct Case {
        const char* name;
        bool whileAsked;
        QStringList boxes;
    };
    const Case cases[] = {
        {"before the click", false, {kGone}},
        {"while the question stands", true, {kConfirm, kGone}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bino = QStringLiteral("02%1").arg(++serial, 8, 10, QLatin1Char('0'));
        oneLineBill("curr_bill", bino, "A00001", "根", 10, 0);
        WhileAsked d;
        auto* w = openBill(d, bino, false);
        ASSERT_NE(w, nullptr);
        if (c.whileAsked) {
            d.meanwhile = [&] { replace(bino); };
        } else {
            replace(bino);
        }
        for (int i = 0; i < c.boxes.size(); ++i) {
            d.answerBoxes({1});
        }
        d.click(w->cb_save);
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(select(QStringLiteral("SELECT bi_operator, bi_status, bi_dept FROM curr_bill "
                                        "WHERE bi_no = ?"),
                         {bino}),
                  QStringList({"李四|0|销售部"}));
        EXPECT_EQ(value("SELECT count(*) FROM bill WHERE bi_no = ?", {bino}).toInt(), 0);
        EXPECT_EQ(stockOf("A00001"), QStringLiteral("50"));
    }
}

// The system is initialised while the window holds a new bill, and another client opens a new
// bill of its own under the same number: the window's bill is gone, and its posting neither
// signs nor books the other client's bill, whether the books would take it (4 of the 10 on
// hand) or refuse it (40).
TEST_F(PostingWindow,
       AfterTheNumberingStartsAgainTheBillAnotherClientOpenedUnderTheNumberIsNotPosted) {
    auto other = secondClient();
    struct Case {
        const char* name;
        const char* quantity;  // of the other client's line
        bool whileAsked;
        QStringList boxes;
    };
    const Case cases[] = {
        {"bookable, before the click", "4", false, {kGone}},
        {"refused by the books, before the click", "40", false, {kGone}},
        {"bookable, while the question stands", "4", true, {kConfirm, kGone}},
        {"refused by the books, while the question stands", "40", true, {kConfirm, kGone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM curr_bill");
        exec("DELETE FROM mtrl_store");
        stocked("A00001", 10);
        setNextBino("02", "0200000001");
        WhileAsked d;
        auto* w = d.open<w_public_bill>("02");
        ASSERT_NE(w, nullptr);
        enter(d, *w, {{"A00001", "2"}});
        const QString bino = w->curr_bino;
        ASSERT_EQ(bino, QStringLiteral("0200000001"));
        const auto restart = [&] {
            initialisedThenOpened(*other, bino, "销售部", "李四", "A00001", "根",
                                  QString::fromLatin1(c.quantity).toDouble());
        };
        if (c.whileAsked) {
            d.meanwhile = restart;
        } else {
            restart();
        }
        for (int i = 0; i < c.boxes.size(); ++i) {
            d.answerBoxes({1});
        }
        d.click(w->cb_save);
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(select(QStringLiteral("SELECT bi_operator, bi_status, bi_dept FROM curr_bill "
                                        "WHERE bi_no = ?"),
                         {bino}),
                  QStringList({"李四|1|销售部"}));
        EXPECT_EQ(lines(bino), QStringList({QStringLiteral("1|A00001|根|%1|0").arg(c.quantity)}));
        EXPECT_EQ(value("SELECT count(*) FROM bill").toInt(), 0);
        EXPECT_EQ(stockOf("A00001"), QStringLiteral("10"));
    }
}

// Another client has handed the window's bill back to the pending bills: posting says so, and
// leaves the bill pending, as it was, to be opened again.
TEST_F(PostingWindow, ABillHandedBackByAnotherClientIsSaidToBePendingAgain) {
    stocked("A00001", 50);
    auto other = secondClient();
    struct Case {
        const char* name;
        bool whileAsked;
        QStringList boxes;
    };
    const Case cases[] = {
        {"before the click", false, {kReleased}},
        {"while the question stands", true, {kConfirm, kReleased}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bino = QStringLiteral("02%1").arg(++serial, 8, 10, QLatin1Char('0'));
        oneLineBill("curr_bill", bino, "A00001", "根", 10, 0);
        WhileAsked d;
        auto* w = openBill(d, bino, false);
        ASSERT_NE(w, nullptr);
        const auto release = [&] { ASSERT_EQ(releaseBill(*other, bino), 0); };
        if (c.whileAsked) {
            d.meanwhile = release;
        } else {
            release();
        }
        for (int i = 0; i < c.boxes.size(); ++i) {
            d.answerBoxes({1});
        }
        d.click(w->cb_save);
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(select(QStringLiteral("SELECT bi_operator, bi_status FROM curr_bill WHERE "
                                        "bi_no = ?"),
                         {bino}),
                  QStringList({"张三|0"}));
        EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|10|0"}));
        EXPECT_EQ(stockOf("A00001"), QStringLiteral("50"));
    }
}

// What an operator types into an open bill: a line's quantity, a new line, a header field.
struct Typing {
    const char* name;
    void (*type)(ui::testing::Driver&, w_public_bill&);
};
const Typing kTypings[] = {
    {"a quantity",
     [](ui::testing::Driver& d, w_public_bill& w) {
         d.typeCell(w.dw_2, 1, QStringLiteral("bd_qntty"), QStringLiteral("7"));
     }},
    {"a new line",
     [](ui::testing::Driver& d, w_public_bill& w) {
         d.typeCell(w.dw_2, 2, QStringLiteral("mtrl_id"), QStringLiteral("A00002"));
     }},
    {"the header's remark",
     [](ui::testing::Driver& d, w_public_bill& w) {
         d.typeCell(w.dw_1, 1, QStringLiteral("bi_rmk"), QStringLiteral("急"));
     }},
};

TEST_F(PostingWindow, TypingIntoABillThatAnotherClientTookAwaySaysItIsGoneAndClosesTheWindow) {
    auto other = secondClient();
    int serial = 0;
    for (const Typing& c : kTypings) {
        SCOPED_TRACE(c.name);
        const QString bino = QStringLiteral("02%1").arg(++serial, 8, 10, QLatin1Char('0'));
        oneLineBill("curr_bill", bino, "A00001", "根", 10, 0);
        ui::testing::Driver d;
        auto* w = openBill(d, bino, false);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(other->execute(QStringLiteral("DELETE FROM curr_bill WHERE bi_no = ?"), {bino}),
                  0);
        d.answerBoxes({1});
        c.type(d, *w);
        EXPECT_EQ(boxTexts(d), QStringList({kGone}));
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(value("SELECT count(*) FROM curr_bill_detail WHERE bi_no = ?", {bino}).toInt(),
                  0);
    }
}

// Typing into the window once another client's bill stands under its number after the
// numbering started again: the window's bill is gone, and the other bill takes nothing of it.
TEST_F(PostingWindow, TypingAfterTheNumberingStartsAgainChangesNothingOfTheOtherClientsBill) {
    auto other = secondClient();
    for (const Typing& c : kTypings) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM curr_bill");
        setNextBino("02", "0200000001");
        ui::testing::Driver d;
        auto* w = d.open<w_public_bill>("02");
        ASSERT_NE(w, nullptr);
        d.typeCell(w->dw_2, 1, QStringLiteral("mtrl_id"), QStringLiteral("A00001"));
        const QString bino = w->curr_bino;
        db::Work work(*other);
        ASSERT_EQ(clearBills(*other), 0);
        ASSERT_EQ(other->execute(QStringLiteral("INSERT INTO curr_bill (bi_no, bt_id, bi_date, "
                                                "bi_operator, bi_status) VALUES (?, '02', "
                                                "'2026-12-10', '李四', 1)"),
                                 {bino}),
                  0);
        ASSERT_EQ(other->execute(QStringLiteral("INSERT INTO curr_bill_detail (bi_no, bd_item, "
                                                "mtrl_id, bd_units, bd_qntty, bd_uprice) VALUES "
                                                "(?, 1, 'A00003', '桶', 4, 0)"),
                                 {bino}),
                  0);
        ASSERT_TRUE(work.commit());
        d.answerBoxes({1});
        c.type(d, *w);
        EXPECT_EQ(boxTexts(d), QStringList({kGone}));
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(select(QStringLiteral("SELECT bi_operator, bi_status, bi_rmk FROM curr_bill "
                                        "WHERE bi_no = ?"),
                         {bino}),
                  QStringList({"李四|1|<null>"}));
        EXPECT_EQ(lines(bino), QStringList({"1|A00003|桶|4|0"}));
    }
}

TEST_F(PostingWindow, APostingTheDatabaseRefusesGivesTheDatabasesReasonAndPostsOnceItIsMended) {
    stocked("A00001", 50);
    // The database refuses to grow as a full disk makes it refuse.
    struct Case {
        const char* refusal;
        bool reverse;
        QStringList boxes;  // with the reason after the final text
    };
    const QString reason = QStringLiteral("\n数据库没有完成这一步。");
    const Case cases[] = {
        {"CREATE TRIGGER full BEFORE INSERT ON bill_detail BEGIN SELECT RAISE(ABORT, 'database "
         "or disk is full'); END",
         false,
         {kConfirm, kFinal + reason}},
        {"CREATE TRIGGER full BEFORE UPDATE OF bi_operator ON curr_bill BEGIN SELECT "
         "RAISE(ABORT, 'database or disk is full'); END",
         false,
         {kConfirm, QStringLiteral("提示/在更新单据头信息时,产生错误") + reason}},
        {"CREATE TRIGGER full BEFORE DELETE ON bill BEGIN SELECT RAISE(ABORT, 'database or "
         "disk is full'); END",
         true,
         {QStringLiteral("提示/您真的要对此单据进行反过账吗?"), kFinal + reason}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const QString bino = QStringLiteral("02%1").arg(++serial, 8, 10, QLatin1Char('0'));
        oneLineBill(c.reverse ? "bill" : "curr_bill", bino, "A00001", "根", 10, 0);
        const QString stock = stockOf("A00001");
        ui::testing::Driver d;
        auto* w = openBill(d, bino, c.reverse);
        ASSERT_NE(w, nullptr);
        exec(QString::fromUtf8(c.refusal));
        d.answerBoxes({1});
        d.answerBoxes({1});
        d.click(c.reverse ? w->cb_fgz : w->cb_save);
        const QStringList shown = boxTexts(d);
        ASSERT_EQ(shown.size(), c.boxes.size()) << qPrintable(shown.join(QLatin1Char(';')));
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(shown[i].startsWith(c.boxes[i])) << qPrintable(shown[i]);
        }
        EXPECT_TRUE(shown.last().contains(QStringLiteral("database or disk is full")));
        EXPECT_EQ(stockOf("A00001"), stock);
        ASSERT_TRUE(ui::isValid(w));
        EXPECT_EQ(w->dw_2->getItemString(1, "mtrl_id"), QStringLiteral("A00001"));

        // Room again: the same window books the bill.
        exec("DROP TRIGGER full");
        d.clearBoxes();
        d.answerBoxes({1});
        d.click(c.reverse ? w->cb_fgz : w->cb_save);
        EXPECT_EQ(boxTexts(d).size(), 1);
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(stockOf("A00001"), QString::number(stock.toDouble() + (c.reverse ? 10 : -10)));
    }
}

TEST_F(PostingWindow, PrintingFillsThePrintViewForThePreview) {
    setNextBino("07", "0700000003");
    ui::testing::Driver d;
    auto* w = d.open<w_public_bill>("07");
    ASSERT_NE(w, nullptr);
    d.chooseCell(w->dw_1, 1, QStringLiteral("sc_id"), QStringLiteral("总库"));
    d.typeCell(w->dw_2, 1, QStringLiteral("mtrl_id"), QStringLiteral("A00002"));
    int rows = 0;
    QString store;
    for (int click = 0; click < 2; ++click) {
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& preview) {
            rows = w->dw_3->rowCount();
            store = w->dw_3->describe(QStringLiteral("sc_id_t.text"));
            d.idle();
            shoot(d, preview, "bill_print_preview");
            ui::close(&preview);
        });
        d.click(w->cb_print);
        EXPECT_EQ(rows, 39) << "the second print drops the first one's blank lines";
    }
    EXPECT_EQ(store, QStringLiteral("盘点仓库:"));
    EXPECT_EQ(w->dw_3->getItemString(1, "mtrl_id"), QStringLiteral("A00002"));
    EXPECT_EQ(w->dw_3->getItemString(39, "bi_no"), QStringLiteral("0700000003"));
    EXPECT_EQ(w->dw_3->getItem(39, "bd_item").toInt(), 39);
    EXPECT_EQ(w->dw_3->describe(QStringLiteral("bd_fj1_t.text")), QStringLiteral("批号"));
    EXPECT_TRUE(d.boxes().empty());
}

// The system is initialised while a posted bill is open for viewing, and another client opens a
// new bill that takes the viewed bill's number, filled in as the viewed one was: closing the view,
// or reversing it (the bill is gone), leaves that bill whole and its number taken.
TEST_F(PostingWindow, AViewLeftOpenOverTheInitialisationLeavesTheNewBillUnderItsNumberWhole) {
    auto other = secondClient();
    struct Case {
        const char* name;
        bool reverse;
        QStringList boxes;
    };
    const Case cases[] = {
        {"closed", false, {}},
        {"reversed", true, {kGone}},
        {"closed again", false, {}},
    };
    const QString bino = QStringLiteral("0100000001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stocked("A00001", 50);
        oneLineBill("bill", bino, "A00001", "根", 10, 2.5);
        ui::testing::Driver d;
        auto* w = openBill(d, bino, true);
        ASSERT_NE(w, nullptr);
        initialisedThenOpened(*other, bino, "生产部", "张三", "A00002", "个", 3);
        ASSERT_EQ(other->execute(QStringLiteral("UPDATE bill_type SET bt_next_bino = "
                                                "'0100000002' WHERE bt_id = '01'")),
                  0);
        for (int i = 0; i < c.boxes.size(); ++i) {
            d.answerBoxes({1});
        }
        d.click(c.reverse ? w->cb_fgz : w->cb_exit);
        EXPECT_EQ(boxTexts(d), c.boxes);
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(select(QStringLiteral("SELECT bi_operator, bi_status, sc_id FROM curr_bill "
                                        "WHERE bi_no = ?"),
                         {bino}),
                  QStringList({"张三|1|001"}));
        EXPECT_EQ(lines(bino), QStringList({"1|A00002|个|3|0"}));
        EXPECT_EQ(value("SELECT count(*) FROM bill").toInt(), 0);
        EXPECT_EQ(nextBino("01"), "0100000002");
        exec("DELETE FROM curr_bill");
        exec("DELETE FROM mtrl_store");
    }
}

// Another client's login, while nobody counted as online, ended the viewing of the bill in the
// window: the bill is posted as before. Reversing it says so and changes nothing, closing
// changes nothing; opened again from the bill query it reverses.
TEST_F(PostingWindow, AViewWhoseViewingALoginEndedSaysSoAndTheBillStaysPosted) {
    stocked("A00001", 50);
    auto other = secondClient();
    const QString bino = QStringLiteral("0100000001");
    oneLineBill("bill", bino, "A00001", "根", 10, 2.5);
    for (const bool reverse : {true, false}) {
        SCOPED_TRACE(reverse ? "reversed" : "closed");
        if (!reverse) {
            ASSERT_TRUE(copyBack(application->sqlca, bino));
        }
        ui::testing::Driver d;
        auto* w = openBill(d, bino, true);
        ASSERT_NE(w, nullptr);
        {
            db::Work work(*other);
            ASSERT_EQ(restBills(*other), 0) << qPrintable(other->sqlErrText());
            ASSERT_TRUE(work.commit());
        }
        if (reverse) {
            d.answerBoxes({1});
        }
        d.click(reverse ? w->cb_fgz : w->cb_exit);
        EXPECT_EQ(boxTexts(d), reverse ? QStringList({kViewEnded}) : QStringList());
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(rows("SELECT bi_no, bi_status FROM bill"), QStringList({"0100000001|1"}));
        EXPECT_EQ(value("SELECT count(*) FROM bill_detail").toInt(), 1);
        EXPECT_EQ(headers(), QStringList());
        EXPECT_EQ(stockOf("A00001"), QStringLiteral("50"));
        d.clearBoxes();
    }
    // As the bill query opens it again.
    ASSERT_TRUE(copyBack(application->sqlca, bino));
    reverseInWindow(bino);
    EXPECT_EQ(value("SELECT count(*) FROM bill").toInt(), 0);
    EXPECT_EQ(headers(), QStringList());
    EXPECT_EQ(stockOf("A00001"), QStringLiteral("40"));
}

// Voiding a bill that another client has handed back to the pending bills, or taken away, says
// so as posting does, and voids nothing: a pending bill stays with its lines.
TEST_F(PostingWindow, VoidingABillAnotherClientHandedBackOrTookAwaySaysSoAndVoidsNothing) {
    auto other = secondClient();
    struct Case {
        const char* name;
        const char* takeAway;
        QString box;
        QStringList left;  // curr_bill afterwards
    };
    const Case cases[] = {
        {"handed back",
         "UPDATE curr_bill SET bi_status = 0 WHERE bi_no = ?",
         kReleased,
         {"0200000001|0"}},
        {"voided there", "DELETE FROM curr_bill WHERE bi_no = ?", kGone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bino = QStringLiteral("0200000001");
        oneLineBill("curr_bill", bino, "A00001", "根", 10, 0);
        ui::testing::Driver d;
        auto* w = openBill(d, bino, false);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(other->execute(QString::fromUtf8(c.takeAway), {bino}), 0);
        d.answerBoxes({1});
        d.click(w->cb_del);
        EXPECT_EQ(boxTexts(d), QStringList({c.box}));
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(headers(), c.left);
        EXPECT_EQ(lines(bino).size(), c.left.size());
        exec("DELETE FROM curr_bill");
    }
}

// A header written by another program holds its date with the time of day: its window holds
// the bill all the same, and saves, closes, voids, posts and views it as any other.
TEST_F(PostingWindow, ABillWhoseDateHoldsATimeOfDayIsHeldAsAnyOther) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << "the server's date columns hold the date alone";
    }
    stocked("A00001", 50);
    struct Case {
        const char* name;
        bool view;
        void (*act)(ui::testing::Driver&, w_public_bill&);
        QStringList current;  // bi_no|bi_status|bi_rmk of curr_bill afterwards
        QStringList posted;   // bi_no|bi_status of bill afterwards
    };
    const Case cases[] = {
        {"typed into and closed",
         false,
         [](ui::testing::Driver& d, w_public_bill& w) {
             d.typeCell(w.dw_1, 1, QStringLiteral("bi_rmk"), QStringLiteral("急"));
             d.typeCell(w.dw_2, 1, QStringLiteral("bd_qntty"), QStringLiteral("7"));
             d.click(w.cb_exit);
         },
         {"0200000001|0|急"},
         {}},
        {"voided",
         false,
         [](ui::testing::Driver& d, w_public_bill& w) { d.click(w.cb_del); },
         {},
         {}},
        {"posted",
         false,
         [](ui::testing::Driver& d, w_public_bill& w) {
             d.answerBoxes({1});
             d.click(w.cb_save);
         },
         {},
         {"0200000001|1"}},
        {"viewed and closed",
         true,
         [](ui::testing::Driver& d, w_public_bill& w) { d.click(w.cb_exit); },
         {},
         {"0200000001|1"}},
    };
    const QString bino = QStringLiteral("0200000001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oneLineBill(c.view ? "bill" : "curr_bill", bino, "A00001", "根", 4, 0);
        exec("UPDATE curr_bill SET bi_date = '2026-12-10 09:15:00'");
        exec("UPDATE bill SET bi_date = '2026-12-10 09:15:00'");
        ui::testing::Driver d;
        auto* w = openBill(d, bino, c.view);
        ASSERT_NE(w, nullptr);
        c.act(d, *w);
        EXPECT_FALSE(ui::isValid(w));
        const QStringList boxes = boxTexts(d);
        EXPECT_TRUE(boxes.isEmpty() || boxes == QStringList({kConfirm}))
            << qPrintable(boxes.join(u';'));
        EXPECT_EQ(rows("SELECT bi_no, bi_status, bi_rmk FROM curr_bill"), c.current);
        EXPECT_EQ(rows("SELECT bi_no, bi_status FROM bill"), c.posted);
        if (!c.current.isEmpty()) {
            EXPECT_EQ(lines(bino), QStringList({"1|A00001|根|7|0"}));
        }
        exec("DELETE FROM curr_bill");
        exec("DELETE FROM bill");
    }
    EXPECT_EQ(stockOf("A00001"), QStringLiteral("46")) << "the posting booked its 4";
}

}  // namespace
}  // namespace dulo::client::testing
