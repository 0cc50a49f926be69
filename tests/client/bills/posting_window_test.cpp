// Posting, reverse posting and printing from the bill window, as an operator clicks them.

#include "client/printing/w_dw_print_preview.h"
#include "tests/client/bills/bill_fixture.h"
#include "tests/support/engine.h"

#include <QElapsedTimer>

namespace dulo::client::testing {
namespace {

const QString kConfirm =
    QStringLiteral("提示/草稿单据一旦存盘,就不能再作修改了.\n    您真的要存盘吗?");
const QString kFinal = QStringLiteral("提示/在进行单据过账时,产生错误,过账失败!");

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

}  // namespace
}  // namespace dulo::client::testing
