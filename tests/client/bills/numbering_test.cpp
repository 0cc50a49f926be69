// Bill numbers: the next number of a kind, its overflow and malformed numbers, and the taking
// of a number by two clients.

#include "client/bills/numbering.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/bills/bill_fixture.h"

namespace dulo::client::testing {
namespace {

// Calls calcu_next_bino, which turns an old ten-character number into the next number of a kind
// and stores it in that kind's bill_type row. It also calls takeNextBino, which hands out the
// stored number and stores its successor. Bad input makes calcu_next_bino return no value. The
// test driver answers any message box the calls raise, and each test reads bill_type back through
// the fixture.
class Numbering : public BillDatabase {};

TEST_F(Numbering, NextNumbersAreStoredInTheRowOfTheKind) {
    struct Case {
        const char* old;
        const char* kind;
        const char* next;
    };
    // A number is the two-character kind followed by an eight-digit serial; the next number adds
    // one, e.g. 0100000009 gives 0100000010.
    const Case cases[] = {
        {"0100000009", "01", "0100000010"}, {"0800000001", "08", "0800000002"},
        {"0299999998", "02", "0299999999"},  // the last serial a kind gives
        {"03ABCDEFGH", "03", "0300000001"},  // letters count as 0
        {"0400000099", "04", "0400000100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        ui::testing::Driver d;
        const std::optional<QString> next =
            calcu_next_bino(tx, QString::fromLatin1(c.old), QString::fromLatin1(c.kind), QDate());
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, QString::fromLatin1(c.next));
        // The result is also written to the kind's row.
        EXPECT_EQ(nextBino(c.kind), QString::fromLatin1(c.next));
        EXPECT_TRUE(d.boxes().empty());
    }
    // Other kinds keep their numbers.
    EXPECT_EQ(nextBino("05"), "0500000001");
}

TEST_F(Numbering, TheDateChangesNothing) {
    for (const QDate& date : {QDate(), QDate(2026, 1, 1), QDate(1999, 12, 31)}) {
        const std::optional<QString> next =
            calcu_next_bino(tx, QStringLiteral("0100000041"), QStringLiteral("01"), date);
        EXPECT_EQ(next.value_or(QStringLiteral("none")), "0100000042");
    }
}

TEST_F(Numbering, AnOverflowGivesNoNumberAndLeavesTheKind) {
    setNextBino("02", "0299999999");
    ui::testing::Driver d;
    // Answers the two boxes that the overflow raises.
    d.answerBoxes({1, 1});
    // Serial 99999999 plus one needs nine digits, which gives the eleven-character 02100000000;
    // that number is then refused as malformed.
    EXPECT_FALSE(calcu_next_bino(tx, QStringLiteral("0299999999"), QStringLiteral("02"), QDate()));
    EXPECT_EQ(boxTexts(d), QStringList({"警告/在计算新单据编号时,产生流水号溢出错误,请与开发商联系",
                                        "提示/在计算下一个单据编号时产生了非法单号 02100000000"}));
    EXPECT_EQ(nextBino("02"), "0299999999");
    // Every later attempt repeats both messages.
    d.clearBoxes();
    d.answerBoxes({1, 1});
    // Feeds the unchanged stored number back in.
    EXPECT_FALSE(calcu_next_bino(tx, nextBino("02"), QStringLiteral("02"), QDate()));
    EXPECT_EQ(d.boxes().size(), 2u);
}

TEST_F(Numbering, ANumberOfAnotherLengthIsRefused) {
    // Each input not ten characters long raises a single 提示 box.
    for (const char* old : {"1", "", "A"}) {
        SCOPED_TRACE(old);
        ui::testing::Driver d;
        d.answerBoxes({1});
        EXPECT_FALSE(calcu_next_bino(tx, QString::fromLatin1(old), QStringLiteral("01"), QDate()));
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, "提示");
        EXPECT_TRUE(d.boxes()[0].text.startsWith("在计算下一个单据编号时产生了非法单号 "));
        EXPECT_EQ(nextBino("01"), "0100000001");
    }
}

TEST_F(Numbering, AFailedUpdateGivesNoNumber) {
    // Renaming the table makes the update fail; the table is renamed back so later tests find it.
    exec("ALTER TABLE bill_type RENAME TO bill_type_away");
    ui::testing::Driver d;
    EXPECT_FALSE(calcu_next_bino(tx, QStringLiteral("0100000001"), QStringLiteral("01"), QDate()));
    EXPECT_TRUE(d.boxes().empty());
    exec("ALTER TABLE bill_type_away RENAME TO bill_type");
}

TEST_F(Numbering, ACallersRollbackKeepsTheOldNumber) {
    tx.setAutoCommit(false);
    EXPECT_TRUE(calcu_next_bino(tx, QStringLiteral("0100000001"), QStringLiteral("01"), QDate()));
    // Rolling back the caller's transaction also undoes the stored next number.
    EXPECT_EQ(tx.rollback(), 0);
    tx.setAutoCommit(true);
    EXPECT_EQ(nextBino("01"), "0100000001");
}

TEST_F(Numbering, NumbersTakenOneAfterAnotherByTwoClients) {
    const std::unique_ptr<db::Transaction> client = secondClient();
    db::Transaction& other = *client;
    ASSERT_TRUE(other.isConnected());
    // The two connections alternate, so each take must see the number the other connection stored.
    const TakenNumber first = takeNextBino(tx, QStringLiteral("01"), QDate());
    const TakenNumber second = takeNextBino(other, QStringLiteral("01"), QDate());
    const TakenNumber third = takeNextBino(tx, QStringLiteral("01"), QDate());
    EXPECT_EQ(first.bino, "0100000001");
    EXPECT_EQ(second.bino, "0100000002");
    EXPECT_EQ(third.bino, "0100000003");
    // The successor of the third number is what stays stored.
    EXPECT_EQ(third.next.value_or(QString()), "0100000004");
    EXPECT_EQ(nextBino("01"), "0100000004");
    // takeNextBino leaves no transaction open on tx.
    EXPECT_FALSE(tx.inTransaction());
}

TEST_F(Numbering, ANumberThatCannotMoveOnIsNotTaken) {
    setNextBino("02", "0299999999");
    ui::testing::Driver d;
    d.answerBoxes({1, 1});
    const TakenNumber taken = takeNextBino(tx, QStringLiteral("02"), QDate());
    // The current number is still handed out, but with no successor, nothing is stored.
    EXPECT_EQ(taken.bino, "0299999999");
    EXPECT_FALSE(taken.next);
    EXPECT_EQ(nextBino("02"), "0299999999");
    // The write lock is given up: another client can number at once.
    EXPECT_EQ(tx.execute("UPDATE bill_type SET bt_next_bino = '0200000005' WHERE bt_id = '02'"), 0);
}

}  // namespace
}  // namespace dulo::client::testing
