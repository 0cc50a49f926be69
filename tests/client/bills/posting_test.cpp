// Posting and reverse posting against a real database: the effect of every kind, the moving
// average, the guards with their boxes in order, the whole bill rolled back, and one bill never
// booked twice.

#include <QStringList>

#include "posting_fixture.h"
#include "runtime/ui/testing/driver.h"

namespace dulo::client::testing {
namespace {

using namespace posting_text;

// --- base units ------------------------------------------------------------------------------

TEST(PostingBaseUnits, LinesTurnIntoBaseUnitsOrAreRefused) {
    // A null expected means baseUnits refuses the line; otherwise it holds the base quantity and
    // base unit price. The line fields run goods, unit, quantity, price, base unit, extra unit,
    // factor, as the cases show.
    struct Case {
        const char* name;
        PostingLine line;
        std::optional<std::pair<double, double>> expected;
    };
    // A default QVariant stands for an empty database value in the unit, quantity, price or factor
    // slot.
    const QVariant null;
    // Worked case: 2 boxes at 30 with 12 to the box turn into 2 × 12 = 24 base units at 30 / 12 =
    // 2.5 each. A factor of 0 or none, an unknown unit, or any empty value is refused.
    const Case cases[] = {
        {"base unit keeps both", {"A", "个", 10.0, 2.5, "个", "箱", 12.0}, {{10, 2.5}}},
        {"2 boxes at 30 of 12 each", {"A", "箱", 2.0, 30.0, "个", "箱", 12.0}, {{24, 2.5}}},
        {"extra unit, factor 0", {"A", "箱", 2.0, 30.0, "个", "箱", 0.0}, std::nullopt},
        {"extra unit, no factor", {"A", "箱", 2.0, 30.0, "个", "箱", null}, std::nullopt},
        {"a unit the goods do not have", {"A", "吨", 2.0, 30.0, "个", "箱", 12.0}, std::nullopt},
        {"no unit", {"A", null, 2.0, 30.0, "个", "箱", 12.0}, std::nullopt},
        {"no quantity", {"A", "个", null, 30.0, "个", "箱", 12.0}, std::nullopt},
        {"no price", {"A", "个", 2.0, null, "个", "箱", 12.0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BaseLine> got = baseUnits(c.line);
        // The ASSERT ends the case on a mismatch, so c.expected is never dereferenced when it is
        // empty.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(got->q, c.expected->first);
            EXPECT_DOUBLE_EQ(got->u, c.expected->second);
        }
    }
}

// --- every kind, posted and reversed ----------------------------------------------------------

class PostingKinds : public PostingDatabase {};

// One line of 个 at price 2 per kind, posted and then reversed from its viewed copy. For example,
// 05 lends 5: ms 6 − 5 = 1 and tg 5 + 5 = 10. 08 moves 3 from S02 (5 → 2) into S01 (6 → 9).
TEST_F(PostingKinds, EveryKindPostsAndReversesExactly) {
    struct Case {
        const char* kind;
        double q;
        const char* s01After;  // ms/tg of A00001 in S01 (the bill's store) after posting
        const char* s02After;  // ... in S02 (the issuing store of a transfer)
    };
    // Before each case: S01 holds 6 with 5 lent out, S02 holds 5.
    const Case cases[] = {
        {"01", 10, "16/5", "5/0"},  // received
        {"02", 4, "2/5", "5/0"},    // issued
        {"03", 3, "9/5", "5/0"},    // returned in
        {"04", 4, "2/5", "5/0"},    // returned out
        {"05", 5, "1/10", "5/0"},   // lent out
        {"06", 3, "9/2", "5/0"},    // lent goods returned
        {"07", -2, "4/5", "5/0"},   // stocktake: the counted difference
        {"08", 3, "9/5", "2/0"},    // transfer from S02 to S01
    };
    // serial gives each case its own number: the kind followed by an 8-digit count, e.g. 01 then
    // 00000001.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The books are rebuilt for every case, so each kind starts from S01 6/5, S02 5/0 and cost
        // 2/2, whatever the earlier cases left.
        clearBooks();
        stock("A00001", "S01", 6, 5);
        stock("A00001", "S02", 5);
        cost("A00001", 2.0, 2.0);
        const QString kind = QString::fromLatin1(c.kind);
        const QString no = kind + QStringLiteral("%1").arg(++serial, 8, 10, QLatin1Char('0'));
        // Only a transfer names an issuing store (S02), and it takes that store's name as its
        // department; every other kind leaves the issuing store empty.
        const bool transfer = kind == QLatin1String("08");
        bill(no, kind, QStringLiteral("S01"),
             transfer ? QVariant(QStringLiteral("S02")) : QVariant(),
             transfer ? QStringLiteral("二号库") : QStringLiteral("生产部"),
             {{"A00001", "个", c.q, 2.0}});

        // read() takes the bill as the current tables hold it; postBill returns ok with no
        // warnings when every line could be booked.
        PostingResult r = postBill(tx, read(no));
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.warnings.empty());
        // postBill must hand the connection back in auto-commit, or the fixture's later statements
        // would stay inside an open transaction.
        EXPECT_TRUE(tx.autoCommit()) << "auto-commit is on again";
        EXPECT_EQ(stockOf("A00001", "S01"), QString::fromLatin1(c.s01After));
        EXPECT_EQ(stockOf("A00001", "S02"), QString::fromLatin1(c.s02After));
        EXPECT_FALSE(inCurrent(no));
        EXPECT_TRUE(posted(no));
        EXPECT_EQ(value("SELECT count(*) FROM bill_detail WHERE bi_no = ?", {no}).toInt(), 1);
        EXPECT_EQ(value("SELECT bi_status FROM bill WHERE bi_no = ?", {no}).toInt(), 1);

        // The reversal works on the viewed copy, as the window does: copyBack puts the bill into
        // the current tables and marks the posted header 3.
        copyBack(no);
        r = reverseBill(tx, read(no));
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.warnings.empty());
        EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("6/5")) << "back as before";
        EXPECT_EQ(stockOf("A00001", "S02"), QStringLiteral("5/0"));
        // A reversal removes the posted header and its lines, so the bill can be neither reversed
        // again nor found as booked.
        EXPECT_FALSE(posted(no));
        EXPECT_EQ(value("SELECT count(*) FROM bill_detail WHERE bi_no = ?", {no}).toInt(), 0);
        // Received at the cost price, so the average is 2 both ways; no other kind touches it.
        EXPECT_EQ(costOf("A00001"), QStringLiteral("2/2"));
    }
}

// The average counts the stock of every store, not just the bill's store: 10 in S01 plus 20 in S02
// gives 30 at the old cost. sprice1 takes the line's price, 5.
TEST_F(PostingKinds, ReceivingAndReversingMoveTheCost) {
    stock("A00001", "S01", 10);
    stock("A00001", "S02", 20);
    cost("A00001", 6.0, 6.0);
    bill("0100000001", {{"A00001", "个", 10, 5}});
    ASSERT_TRUE(postBill(tx, read("0100000001")).ok);
    // (30 × 6 + 10 × 5) / 40: the stock of all stores at its old cost and the line at its price.
    EXPECT_EQ(costOf("A00001"), QStringLiteral("5.75/5"));
    EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("20/0"));

    // Stock has since come in elsewhere: reversing solves the average for the cost before.
    exec("UPDATE mtrl_store SET ms_qntty = 30 WHERE sc_id = 'S02'");  // S = 50
    // Reversing does not give back the old sprice1: it stays at 5 while bprice is solved again and
    // rounded to three places.
    copyBack("0100000001");
    ASSERT_TRUE(reverseBill(tx, read("0100000001")).ok);
    // (50 × 5.75 − 10 × 5) / 40 = 5.9375 → 5.938
    EXPECT_EQ(costOf("A00001"), QStringLiteral("5.938/5"));
    EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("10/0"));
}

// --- the moving average -----------------------------------------------------------------------

class MovingAverage : public PostingDatabase {};

// In a case, a negative stockS01 leaves out the stock row and an invalid bprice leaves out the
// cost row. Any cost row is written with sprice1 9, which each expected value replaces with the
// last line's price.
TEST_F(MovingAverage, CostsOfGoodsReceived) {
    struct Case {
        const char* name;
        double stockS01;  // < 0: no stock row
        QVariant bprice;  // invalid: no cost row
        std::vector<Line> lines;
        const char* cost;
        const char* s01;
    };
    // Worked: (2 × 1 + 1 × 2) / 3 = 1.333; (2 × 0.5 + 1 × 1) / 3 = 0.667; (1 × 1 + 1 × 1.001) / 2
    // = 1.0005 → 1.001; (20 × 0 + 10 × 3) / 30 = 1. In the last case, 12 at 2 and then 12 more at
    // 3 give 2.5.
    const Case cases[] = {
        {"thirds: 4/3", 2, 1.0, {{"A00001", "个", 1, 2}}, "1.333/2", "3/0"},
        {"two thirds round up", 2, 0.5, {{"A00001", "个", 1, 1}}, "0.667/1", "3/0"},
        {"an exact half rounds away from zero",
         1,
         1.0,
         {{"A00001", "个", 1, 1.001}},
         "1.001/1.001",
         "2/0"},
        {"first receipt: no cost row, no stock row",
         -1,
         QVariant(),
         {{"A00001", "个", 4, 2.5}},
         "2.5/2.5",
         "4/0"},
        {"opening stock without cost counts at 0",
         20,
         QVariant(),
         {{"A00001", "个", 10, 3}},
         "1/3",
         "30/0"},
        {"an empty cost counts 0",
         20,
         QVariant(QMetaType(QMetaType::Double)),
         {{"A00001", "个", 10, 3}},
         "1/3",
         "30/0"},
        // The second line sees the first one's stock and cost; 1 box is 12 at 36/12 = 3.
        {"two lines of one goods, one in boxes",
         -1,
         QVariant(),
         {{"A00001", "个", 12, 2}, {"A00001", "箱", 1, 36}},
         "2.5/3",
         "24/0"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBooks();
        if (c.stockS01 >= 0) {
            stock("A00001", "S01", c.stockS01);
        }
        // An invalid QVariant writes no cost row, while a valid null Double writes a row whose
        // bprice is empty; the cases expect both to count as 0.
        if (c.bprice.isValid()) {
            cost("A00001", c.bprice, 9);
        }
        const QString no = QStringLiteral("01%1").arg(++serial, 8, 10, QLatin1Char('0'));
        // The header is written by hand, with none of the date or operator that bill() fills in,
        // so posting must not need them.
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, sc_id, bi_dept, bi_status) VALUES (?, '01', "
            "'S01', '生产部', 1)",
            {no});
        int item = 0;
        for (const Line& l : c.lines) {
            exec(
                "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                "bd_uprice) VALUES (?, ?, ?, ?, ?, ?)",
                {no, ++item, QString::fromUtf8(l.mtrl_id), QString::fromUtf8(l.units), l.qntty,
                 l.uprice});
        }
        // Each line is booked against the stock and cost the earlier lines of the same bill left,
        // which the two-line case depends on.
        const PostingResult r = postBill(tx, read(no));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(costOf("A00001"), QString::fromLatin1(c.cost));
        EXPECT_EQ(stockOf("A00001", "S01"), QString::fromLatin1(c.s01));
    }
}

// Without the zero guard the average would divide by s + q = −10 + 10 = 0. The cost is kept at 4,
// and sprice1 still takes the line's price 5.
TEST_F(MovingAverage, NoStockLeftKeepsTheCostAndNothingIsInfinite) {
    // Posting: stock of −10 elsewhere, 10 received: the stock after the line is 0.
    stock("A00001", "S02", -10);
    cost("A00001", 4.0, 4.0);
    bill("0100000001", {{"A00001", "个", 10, 5}});
    ASSERT_TRUE(postBill(tx, read("0100000001")).ok);
    EXPECT_EQ(costOf("A00001"), QStringLiteral("4/5"));

    // Reversing the only receipt of a goods: no stock would remain.
    bill("0100000002", {{"A00002", "个", 4, 2.5}});
    ASSERT_TRUE(postBill(tx, read("0100000002")).ok);
    copyBack("0100000002");
    const PostingResult r = reverseBill(tx, read("0100000002"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(costOf("A00002"), QStringLiteral("2.5/2.5"));
    EXPECT_EQ(stockOf("A00002", "S01"), QStringLiteral("0/0"));
    // bprice <> bprice is true only for NaN, so this finds any cost row that is NaN as well as any
    // that is empty.
    EXPECT_EQ(
        value("SELECT count(*) FROM mtrl_price WHERE bprice IS NULL OR bprice <> bprice").toInt(),
        0);
}

// The bill is written straight into the posted tables, so no posting set the empty cost. Reversing
// keeps bprice empty, sets sprice1 to the line price 7, and takes 10 − 4 = 6 from the stock.
TEST_F(MovingAverage, AnEmptyCostStaysEmptyWhenReversed) {
    stock("A00001", "S01", 10);
    cost("A00001", QVariant(QMetaType(QMetaType::Double)), 1.0);
    exec(
        "INSERT INTO bill (bi_no, bt_id, sc_id, bi_status) VALUES ('0100000009', '01', 'S01', "
        "1)");
    exec(
        "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice) "
        "VALUES ('0100000009', 1, 'A00001', '个', 4, 7)");
    copyBack("0100000009");
    const PostingResult r = reverseBill(tx, read("0100000009"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(costOf("A00001"), QStringLiteral("null/7"));
    EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("6/0"));
}

// --- the commands: gates, boxes in order, all or nothing --------------------------------------

class PostingCommand : public PostingDatabase {
  protected:
    // Everything that posting may change, to compare before and after.
    QStringList books() {
        QStringList out;
        // Rows are tagged by table and sorted by tag, key and third column, so two snapshots are
        // equal only when no stock, cost, header or posted line changed.
        tx.select(QStringLiteral("SELECT 'store', mtrl_id, sc_id, ms_qntty, tg_qntty FROM "
                                 "mtrl_store UNION ALL SELECT 'cost', mtrl_id, '', bprice, "
                                 "sprice1 FROM mtrl_price UNION ALL SELECT 'bill', bi_no, "
                                 "bi_status, bi_operator, '' FROM bill UNION ALL SELECT 'curr', "
                                 "bi_no, bi_status, bi_operator, '' FROM curr_bill UNION ALL "
                                 "SELECT 'line', bi_no, bd_item, mtrl_id, bd_qntty FROM "
                                 "bill_detail ORDER BY 1, 2, 3"),
                  {}, [&](const db::Row& r) {
                      QStringList f;
                      for (int c = 0; c < r.columnCount(); ++c) {
                          f << r.raw(c).toString();
                      }
                      out << f.join(QLatin1Char('|'));
                      return true;
                  });
        return out;
    }

    // OK (or Yes) to each of `n` boxes.
    static void answer(ui::testing::Driver& d, std::size_t n) {
        // Queues one answer 1 for each box, so n must be at least the number of boxes the command
        // shows.
        for (std::size_t i = 0; i < n; ++i) {
            d.answerBoxes({1});
        }
    }

    // The driver's boxes, in the order they were shown, as PostingBox values that compare directly
    // with the expected lists.
    static std::vector<PostingBox> shown(const ui::testing::Driver& d) {
        std::vector<PostingBox> out;
        for (const auto& b : d.boxes()) {
            out.push_back({b.title, b.text});
        }
        return out;
    }

    // The commands as the bill window runs them on the bill `no`, whose header it holds as read
    // (a viewed bill's from its copy).
    BillHeader held(const QString& no) {
        // The header map holds every column billHeaderColumns names. The callback returns false
        // after the first row; if no row matches, only the number is set.
        const QStringList columns = billHeaderColumns();
        BillHeader header{no, {}};
        tx.select(QStringLiteral("SELECT %1 FROM curr_bill WHERE bi_no = ?")
                      .arg(columns.join(QStringLiteral(", "))),
                  {no}, [&](const db::Row& r) {
                      for (int i = 0; i < columns.size(); ++i) {
                          header.columns.insert(columns[i], r.raw(i));
                      }
                      return false;
                  });
        return header;
    }
    PostingOutcome post(const QString& no) {
        // The kind is the first two characters of the number, and the poster is always the
        // fixture's operator.
        return postCommand(tx, kOperator, no.left(2), held(no));
    }
    PostingOutcome reverse(const QString& no) {
        return reverseCommand(tx, kOperator, no.left(2), held(no));
    }

    QString operatorOf(const QString& no) {
        return value("SELECT bi_operator FROM curr_bill WHERE bi_no = ?", {no}).toString();
    }
};

// The question before a posting: answer 1 goes on, and answer 2 declines it (see the stocktake
// test).
const PostingBox kConfirm{kNotice, QStringLiteral("草稿单据一旦存盘,就不能再作修改了.\n    "
                                                  "您真的要存盘吗?")};
const PostingBox kFinal{kNotice, kFailed};

// Each case breaks one gate. post must then return Refused after that box alone, with no question
// asked, and leave the books and the header's operator as bill() wrote them.
TEST_F(PostingCommand, GatesRefuseBeforeAnythingChanges) {
    struct Case {
        const char* name;
        QString kind;
        QVariant store;
        QVariant issuing;
        QVariant dept;
        Line line;
        PostingBox box;
    };
    const QVariant none;
    const QString dept = QStringLiteral("生产部");
    const Case cases[] = {
        {"no right on the store",
         "02",
         "S03",
         none,
         dept,
         {"A00001", "个", 1, 0},
         {kNotice, kNoRight}},
        {"no store",
         "02",
         none,
         none,
         dept,
         {"A00001", "个", 1, 0},
         {kNotice, QStringLiteral("单据还没有选择发货仓库,不能过账。请先在单据上选择发货仓库,"
                                  "再过账")}},
        {"a transfer without its receiving store",
         "08",
         none,
         "S01",
         "一号库",
         {"A00001", "个", 1, 0},
         {kNotice, kNoStore.arg(QStringLiteral("收货仓库"))}},
        {"no department", "02", "S01", none, none, {"A00001", "个", 1, 0}, {kNotice, kChooseDept}},
        {"transfer within one store",
         "08",
         "S01",
         "S01",
         "一号库",
         {"A00001", "个", 1, 0},
         {kNotice, kSameStore}},
        {"transfer without a right on the issuing store",
         "08",
         "S01",
         "S03",
         "三号库",
         {"A00001", "个", 1, 0},
         {kNotice, kNoRight}},
        {"transfer without an issuing store",
         "08",
         "S01",
         none,
         none,
         {"A00001", "个", 1, 0},
         {kNotice, kChooseDept}},
        {"boxes of a goods whose box has no size",
         "02",
         "S01",
         none,
         dept,
         {"A00003", "箱", 1, 0},
         {kNotice, QStringLiteral("单据第1行(货品A00003)的数量、单价或"
                                  "计量单位无法换算成基本单位,不能过账")}},
    };
    // Both goods have stock, so the only thing that can refuse is the gate each case breaks.
    stock("A00001", "S01", 50);
    stock("A00003", "S01", 50);
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString no = c.kind + QStringLiteral("%1").arg(++serial, 8, 10, QLatin1Char('0'));
        bill(no, c.kind, c.store, c.issuing, c.dept, {c.line});
        const QStringList before = books();
        ui::testing::Driver d;
        d.answerBoxes({1});
        EXPECT_EQ(post(no), PostingOutcome::Refused);
        EXPECT_EQ(shown(d), std::vector<PostingBox>{c.box});
        EXPECT_EQ(books(), before) << "not even the posting operator";
        // A refusal does not write the posting operator; the header keeps the name bill() put in.
        EXPECT_EQ(operatorOf(no), QStringLiteral("超级用户"));
    }
}

// storeRight finds the operator by name. The right inserted for number 0 shows up only under the
// administrator name, and a name with no operator row has no right.
TEST_F(PostingCommand, StoreRightsBelongToTheOperatorFoundByName) {
    // The administrator (number 0) holds a right on S03; nobody else borrows it.
    exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (9, 0, 'S03')");
    struct Case {
        const char* op;
        QVariant store;
        bool right;
    };
    const Case cases[] = {
        {"张三", QStringLiteral("S01"), true},
        {"张三", QStringLiteral("S03"), false},
        {"张三", QVariant(), false},
        {"超级用户", QStringLiteral("S03"), true},
        {"李四", QStringLiteral("S03"), false},  // not an operator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storeRight(tx, QString::fromUtf8(c.op), c.store), c.right)
            << c.op << " " << qPrintable(c.store.toString());
    }
}

// A stocktake (07) with no department passes the gates. Declining with answer 2 returns Declined
// after the question alone and changes nothing. Answering 1 books 5 + (−2) = 3 for A00001, and 0 +
// 2 = 2 for A00002, which had no row.
TEST_F(PostingCommand, AStocktakeNeedsNoDepartmentAndNoAnswersNothing) {
    stock("A00001", "S01", 5);
    bill("0700000001", QStringLiteral("07"), QStringLiteral("S01"), QVariant(), QVariant(),
         {{"A00001", "个", -2, 0}, {"A00002", "个", 2, 0}});
    const QStringList before = books();
    {
        ui::testing::Driver d;
        d.answerBoxes({2});
        EXPECT_EQ(post(QStringLiteral("0700000001")), PostingOutcome::Declined);
        EXPECT_EQ(shown(d), std::vector<PostingBox>{kConfirm});
    }
    EXPECT_EQ(books(), before);
    {
        ui::testing::Driver d;
        d.answerBoxes({1});
        EXPECT_EQ(post(QStringLiteral("0700000001")), PostingOutcome::Done);
        EXPECT_EQ(shown(d), std::vector<PostingBox>{kConfirm});
    }
    EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("3/0"));
    EXPECT_EQ(stockOf("A00002", "S01"), QStringLiteral("2/0"));
    EXPECT_EQ(value("SELECT bi_operator FROM bill WHERE bi_no = '0700000001'").toString(),
              kOperator);
}

TEST_F(PostingCommand, FailingLinesShowTheirWarningsInOrderAndRollBackTheWholeBill) {
    struct Case {
        const char* name;
        QString no;
        std::vector<Line> lines;
        std::vector<PostingBox> warnings;
    };
    const PostingBox negative{kWarning, kNegative};
    const Case cases[] = {
        // Line 1 alone would post; line 2 takes more than the store has; line 3 meets no row.
        {"issue",
         "0200000001",
         {{"A00001", "个", 4, 0}, {"A00002", "个", 7, 0}, {"B00001", "张", 1, 0}},
         {negative, negative}},
        {"receipt at price 0, with and without a cost row",
         "0100000001",
         {{"A00001", "个", 4, 0}, {"B00001", "张", 1, 0}},
         {{kWarning, kNegativeFail}, negative}},
        {"receipt of a negative quantity leaves the store below 0",
         "0100000002",
         {{"A00001", "个", -20, 3}},
         {{kWarning, kNegativeFail}, {kWarning, kNegativeFail}}},
        {"lent goods returned beyond what is lent",
         "0600000001",
         {{"A00001", "个", 4, 0}},
         {{kWarning, kLentNegative}}},
        {"a bill without lines", "0300000001", {}, {}},
    };
    // Each case rebuilds S01 as A00001 6/3 and A00002 5, with A00001 costing 2/2; B00001 has
    // neither stock nor cost.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBooks();
        stock("A00001", "S01", 6, 3);
        stock("A00002", "S01", 5);
        cost("A00001", 2.0, 2.0);
        bill(c.no, c.lines);
        const QStringList before = books();
        // The expected boxes are the question, then the case's warnings, then kFinal.
        std::vector<PostingBox> expected{kConfirm};
        expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
        expected.push_back(kFinal);
        ui::testing::Driver d;
        answer(d, expected.size());
        EXPECT_EQ(post(c.no), PostingOutcome::Failed);
        EXPECT_EQ(shown(d), expected);
        // Nothing is booked; the bill stays open in the current tables, naming the poster.
        QStringList after = books();
        // The failed posting still leaves the poster's name on the open header, as the operatorOf
        // check below shows. Swapping it back lets the rest of the snapshot compare with the one
        // taken before.
        after.replaceInStrings(kOperator, QStringLiteral("超级用户"));
        EXPECT_EQ(after, before);
        EXPECT_EQ(operatorOf(c.no), kOperator);
        EXPECT_TRUE(tx.autoCommit());
        // Clearing the open headers keeps each case's snapshot to its own bill.
        exec("DELETE FROM curr_bill");
    }
}

// A double that overflows would book an infinite stock at cost 0, which no reversal takes back.
// The line is refused by its number, with what to correct, and nothing is booked.
TEST_F(PostingCommand, NumbersBeyondWhatTheBooksHoldAreRefusedByLine) {
    // The largest double is about 1.8e308, so 1.5e308 + 1.5e308 overflows to infinity.
    const double huge = 1.5e308;  // finite; twice it is not
    const auto tooLarge = [](int row, const char* goods) {
        return PostingBox{kWarning, QStringLiteral("单据第%1行(货品%2)过账后的库存数量或成本单价"
                                                   "超出了系统能记录的范围,不能过账。请核对这一行"
                                                   "的数量和单价")
                                        .arg(row)
                                        .arg(QString::fromLatin1(goods))};
    };
    struct Case {
        const char* name;
        QString no;
        std::vector<Line> lines;
        std::function<void()> arrange;
        std::vector<PostingBox> boxes;  // without the question and the final message
        bool refused;                   // before the question
    };
    // Only the first case is caught before the question, since 1e200 × 1e200 overflows on its own.
    // The others pass the gates and fail while booking. Examples: 1.5e308 in S02 plus 1.5e308
    // received; 1 × huge + 1 × huge for the cost sum; and huge added to huge lent out.
    const Case cases[] = {
        {"a quantity times its price",
         "0100000001",
         {{"A00001", "个", 2, 3}, {"B00001", "张", 1e200, 1e200}},
         [] {},
         {{kNotice, QStringLiteral("单据第2行(货品B00001)的数量或金额超出了系统能记录的范围,"
                                   "不能过账。请改正这一行的数量或单价")}},
         true},
        {"the stock a receipt leaves",
         "0100000002",
         {{"A00002", "个", 1, 1}, {"A00001", "个", huge, 1}},
         [&] { stock("A00001", "S02", huge); },
         {tooLarge(2, "A00001")},
         false},
        {"the cost a receipt leaves",
         "0100000003",
         {{"A00001", "个", 1, huge}},
         [&] {
             stock("A00001", "S01", 1);
             cost("A00001", huge, huge);
         },
         {tooLarge(1, "A00001")},
         false},
        {"the stock a stocktake leaves",
         "0700000001",
         {{"A00002", "个", huge, 0}},
         [&] { stock("A00002", "S01", huge); },
         {tooLarge(1, "A00002")},
         false},
        {"the goods lent out",
         "0500000001",
         {{"A00002", "个", huge, 0}},
         [&] { stock("A00002", "S01", huge, huge); },
         {tooLarge(1, "A00002")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBooks();
        c.arrange();
        bill(c.no, c.lines);
        const QStringList before = books();
        std::vector<PostingBox> expected = c.boxes;
        // Only a bill that passed the gates shows the question first and kFinal last.
        if (!c.refused) {
            expected.insert(expected.begin(), kConfirm);
            expected.push_back(kFinal);
        }
        ui::testing::Driver d;
        answer(d, expected.size());
        EXPECT_EQ(post(c.no), c.refused ? PostingOutcome::Refused : PostingOutcome::Failed);
        EXPECT_EQ(shown(d), expected);
        QStringList after = books();
        after.replaceInStrings(kOperator, QStringLiteral("超级用户"));
        EXPECT_EQ(after, before) << "nothing booked";
        exec("DELETE FROM curr_bill");
    }
}

// Each case posts a line of 5 at price 4 into S01 and then disturbs the books before reversing.
// For a receipt the cost becomes (20 × 2 + 5 × 4) / 25 = 2.4. Setting it to 0.001 makes (25 ×
// 0.001 − 5 × 4) / 20 fall below 0.
TEST_F(PostingCommand, ReversalGuardsShowTheirWarningsInOrderAndChangeNothing) {
    struct Case {
        const char* name;
        const char* kind;
        std::function<void()> arrange;  // after posting, before reversing
        std::vector<PostingBox> boxes;
    };
    const Case cases[] = {
        {"the cost would fall to 0",
         "01",
         [&] { exec("UPDATE mtrl_price SET bprice = 0.001 WHERE mtrl_id = 'A00001'"); },
         {{kWarning, kCostNegative}}},
        {"the received goods have partly left",
         "01",
         [&] { exec("UPDATE mtrl_store SET ms_qntty = 3 WHERE sc_id = 'S01'"); },
         {{kWarning, kNegative}}},
        {"no cost row; the stock step still runs and finds no row",
         "01",
         [&] {
             exec("DELETE FROM mtrl_price");
             exec("DELETE FROM mtrl_store WHERE sc_id = 'S01'");
         },
         {{kNotice, kNoCost}, {kNotice, kNoStock}}},
        {"lent out, partly returned",
         "05",
         [&] { exec("UPDATE mtrl_store SET tg_qntty = 3 WHERE sc_id = 'S01'"); },
         {{kWarning, kLentNegative}}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBooks();
        stock("A00001", "S01", 10);
        stock("A00001", "S02", 10);
        cost("A00001", 2.0, 2.0);
        const QString no = QString::fromLatin1(c.kind) +
                           QStringLiteral("%1").arg(++serial, 8, 10, QLatin1Char('0'));
        bill(no, {{"A00001", "个", 5, 4}});
        ASSERT_TRUE(postBill(tx, read(no)).ok);
        c.arrange();
        copyBack(no);
        const QStringList before = books();
        // A reversal asks its own question first, kConfirmReverse, before the case's warnings and
        // kFinal.
        std::vector<PostingBox> expected{{kNotice, kConfirmReverse}};
        expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
        expected.push_back(kFinal);
        ui::testing::Driver d;
        answer(d, expected.size());
        EXPECT_EQ(reverse(no), PostingOutcome::Failed);
        EXPECT_EQ(shown(d), expected);
        EXPECT_EQ(books(), before);
        // A failed reversal leaves the posted header marked 3, as copyBack left it.
        EXPECT_EQ(value("SELECT bi_status FROM bill WHERE bi_no = ?", {no}).toInt(), 3);
        exec("DELETE FROM curr_bill");
    }
}

// The transfer moves 4 from S03 into S01 while the right on S03 still exists. Once that right is
// removed, the reversal is refused after one box, and S03 stays at 10 − 4 = 6.
TEST_F(PostingCommand, ReversalNeedsTheRightOnEveryStoreItMoves) {
    stock("A00001", "S03", 10);
    exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (3, 7, 'S03')");
    bill("0800000001", QStringLiteral("08"), QStringLiteral("S01"), QStringLiteral("S03"),
         QStringLiteral("三号库"), {{"A00001", "个", 4, 0}});
    ASSERT_TRUE(postBill(tx, read("0800000001")).ok);
    exec("DELETE FROM oprt_power WHERE sc_id = 'S03'");
    copyBack("0800000001");
    ui::testing::Driver d;
    d.answerBoxes({1});
    EXPECT_EQ(reverse(QStringLiteral("0800000001")), PostingOutcome::Refused);
    EXPECT_EQ(shown(d), (std::vector<PostingBox>{{kNotice, kNoRight}}));
    EXPECT_EQ(stockOf("A00001", "S03"), QStringLiteral("6/0"));
}

// --- one bill is booked once -------------------------------------------------------------------

class PostingOnce : public PostingDatabase {};

// Two windows hold the same read of one bill. The first posting removes the open header, so the
// second finds nothing to post, and the stock falls once: 10 − 3 = 7. The same holds for reversing
// from two views.
TEST_F(PostingOnce, TwoWindowsPostingOneBillBookItOnce) {
    stock("A00001", "S01", 10);
    bill("0200000001", {{"A00001", "个", 3, 0}});
    const PostingBill first = read("0200000001");
    const PostingBill second = read("0200000001");
    EXPECT_TRUE(postBill(tx, first).ok);
    EXPECT_FALSE(postBill(tx, second).ok) << "the header is gone";
    EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("7/0"));

    copyBack("0200000001");
    const PostingBill view1 = read("0200000001");
    const PostingBill view2 = read("0200000001");
    EXPECT_TRUE(reverseBill(tx, view1).ok);
    EXPECT_FALSE(reverseBill(tx, view2).ok) << "the posted header is gone";
    EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("10/0"));
}

TEST_F(PostingOnce, OnlyABillStillOpenAndWhole) {
    stock("A00001", "S01", 10);
    struct Case {
        const char* name;
        const char* arrange;
    };
    const Case cases[] = {
        {"released as pending meanwhile", "UPDATE curr_bill SET bi_status = 0"},
        // The right was checked on the store the gates read.
        {"moved to another store after the gates", "UPDATE curr_bill SET sc_id = 'S02'"},
        {"already in the posted tables",
         "INSERT INTO bill (bi_no, bt_id, bi_status) VALUES ('0200000001', '02', 1)"},
    };
    // Each case starts from an open bill with nothing posted, reads it, then changes it. postBill
    // must then refuse without warnings and book nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM curr_bill");
        exec("DELETE FROM bill");
        bill("0200000001", {{"A00001", "个", 3, 0}});
        const PostingBill shown = read("0200000001");
        exec(c.arrange);
        const PostingResult r = postBill(tx, shown);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.warnings.empty());
        EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("10/0"));
        EXPECT_TRUE(inCurrent("0200000001"));
    }
}

// postBill books and archives the lines the current tables hold when it runs, not the ones in the
// PostingBill read earlier. Worked: an added 0.5 box of A00002 is 0.5 × 12 = 6 units, so A00002
// ends at 10 − 1 − 6 = 3.
TEST_F(PostingOnce, TheLinesStoredWhenItRunsAreBookedAndArchived) {
    struct Case {
        const char* name;
        const char* change;  // made after the gates read the bill
        const char* a1;      // stock of A00001 and A00002 in S01 afterwards
        const char* a2;
        int archived;
    };
    const Case cases[] = {
        {"a quantity changed", "UPDATE curr_bill_detail SET bd_qntty = 5 WHERE bd_item = 1", "5/0",
         "9/0", 2},
        {"a line added",
         "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice) "
         "VALUES ('0200000001', 3, 'A00002', '箱', 0.5, 0)",
         "7/0", "3/0", 3},
        {"a line deleted", "DELETE FROM curr_bill_detail WHERE bd_item = 2", "7/0", "10/0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBooks();
        exec("DELETE FROM bill");
        stock("A00001", "S01", 10);
        stock("A00002", "S01", 10);
        bill("0200000001", {{"A00001", "个", 3, 0}, {"A00002", "个", 1, 0}});
        const PostingBill checked = read("0200000001");
        exec(c.change);
        ASSERT_TRUE(postBill(tx, checked).ok);
        EXPECT_EQ(stockOf("A00001", "S01"), QString::fromLatin1(c.a1));
        EXPECT_EQ(stockOf("A00002", "S01"), QString::fromLatin1(c.a2));
        EXPECT_EQ(value("SELECT count(*) FROM bill_detail").toInt(), c.archived);
    }
}

// While a transaction that has read the lines stays open, another connection cannot change them.
// Once it is rolled back, the same change goes through.
TEST_F(PostingOnce, NoOtherClientChangesTheLinesBetweenTheirReadAndTheArchive) {
    db::Transaction other;
    dulo::testing::setConnectValues(other, dir.path());
    ASSERT_EQ(other.connect(), 0) << qPrintable(other.sqlErrText());
    // A short busy timeout makes the blocked write return an error quickly instead of waiting.
    other.setBusyTimeout(200);
    bill("0200000001", {{"A00001", "个", 3, 0}});
    const char* changes[] = {
        "UPDATE curr_bill_detail SET bd_qntty = 5 WHERE bi_no = '0200000001'",
        "DELETE FROM curr_bill_detail WHERE bi_no = '0200000001'",
        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice) "
        "VALUES ('0200000001', 2, 'A00002', '个', 1, 0)",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        // The lines as posting reads them inside its transaction.
        tx.setAutoCommit(false);
        ASSERT_TRUE(readCurrentBill(tx, QStringLiteral("02"), QStringLiteral("0200000001")));
        EXPECT_LT(other.execute(QString::fromUtf8(change)), 0) << "waits for the posting";
        // Both are rolled back; tx's rollback releases what its read held, so the retry below can
        // succeed.
        other.rollback();
        tx.rollback();
        tx.setAutoCommit(true);
        EXPECT_EQ(other.execute(QString::fromUtf8(change)), 0) << qPrintable(other.sqlErrText());
        // The retried change altered the lines, so the header is deleted and the bill written
        // again before the next change.
        exec("DELETE FROM curr_bill");
        bill("0200000001", {{"A00001", "个", 3, 0}});
    }
}

TEST_F(PostingOnce, ASecondAndThirdBillPostAfterTheFirst) {
    stock("A00001", "S01", 20);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const QString no = QStringLiteral("02%1").arg(i, 8, 10, QLatin1Char('0'));
        // The 0.25 box is 0.25 × 12 = 3 units, so each bill takes 2 + 3 from S01 and archives two
        // lines.
        bill(no, {{"A00001", "个", 2, 0}, {"A00001", "箱", 0.25, 0}});
        EXPECT_TRUE(postBill(tx, read(no)).ok);
    }
    EXPECT_EQ(stockOf("A00001", "S01"), QStringLiteral("5/0"));  // 20 − 3 × (2 + 3)
    EXPECT_EQ(value("SELECT count(*) FROM bill_detail").toInt(), 6);
}

}  // namespace
}  // namespace dulo::client::testing
