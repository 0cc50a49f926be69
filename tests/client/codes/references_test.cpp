// Reference counts that guard the deletes and renames of goods and stores.

#include "client/codes/references.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {
namespace {

// The scene for every count: a current bill 0100000001, a posted bill 0200000001 and a product
// P00001, which the referring rows of the cases below name as their bill or product.
class References : public CodesDatabase {
  protected:
    void SetUp() override {
        CodesDatabase::SetUp();
        exec("INSERT INTO curr_bill (bi_no, bt_id, bi_status) VALUES ('0100000001', '01', 0)");
        exec("INSERT INTO bill (bi_no, bt_id, bi_status) VALUES ('0200000001', '02', 1)");
        exec("INSERT INTO product (prd_id, prd_qntty) VALUES ('P00001', 1)");
    }
};

// One case of a referring table: `where` labels the failure trace and `insert` is the statement
// that adds the one referring row.
struct Referring {
    const char* where;
    const char* insert;
};

TEST_F(References, EachReferringTableCountsForTheGoodsAndNoOtherGoods) {
    const Referring cases[] = {
        {"current bill line",
         "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units) "
         "VALUES ('0100000001', 1, 'A00001', '个')"},
        {"posted bill line",
         "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units) "
         "VALUES ('0200000001', 1, 'A00001', '个')"},
        {"stock row",
         "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00001', '001', 0)"},
        {"product", "INSERT INTO product (prd_id, prd_qntty) VALUES ('A00001', 1)"},
        {"composition line",
         "INSERT INTO product_detail (prd_id, mtrl_id, prd_mtrl_qntty) VALUES ('P00001', 'A00001', "
         "2)"},
    };
    // Each case runs inside withRow, so its row is rolled back to a savepoint before the next
    // case. Only that one row refers to A00001 when the counts are taken.
    for (const Referring& c : cases) {
        SCOPED_TRACE(c.where);
        withRow(c.insert, [&] {
            // A00001 must count exactly 1 in every table. A00002, which no row names, must count
            // 0, so the count is keyed by the goods code and not by the table having rows.
            EXPECT_EQ(goodsReferences(tx, QStringLiteral("A00001")), 1);
            EXPECT_EQ(goodsReferences(tx, QStringLiteral("A00002")), 0);
        });
    }
}

// Three lines name A00001: one current and one posted in 箱, and one posted in 个. Only the two 箱
// lines count for 箱, which adds the current and posted tables together.
TEST_F(References, ExtraUnitUsesCountOnlyLinesInThatUnit) {
    exec(
        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units) "
        "VALUES ('0100000001', 1, 'A00001', '箱')");
    exec(
        "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units) "
        "VALUES ('0200000001', 1, 'A00001', '箱')");
    exec(
        "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units) "
        "VALUES ('0200000001', 2, 'A00001', '个')");
    EXPECT_EQ(extraUnitUses(tx, QStringLiteral("A00001"), QStringLiteral("箱")), 2);
    // A unit no line uses and goods that have no lines both give 0.
    EXPECT_EQ(extraUnitUses(tx, QStringLiteral("A00001"), QStringLiteral("盒")), 0);
    EXPECT_EQ(extraUnitUses(tx, QStringLiteral("A00002"), QStringLiteral("箱")), 0);
    // Goods without an extra unit are never frozen.
    EXPECT_EQ(extraUnitUses(tx, QStringLiteral("A00001"), QString()), 0);
}

// The UPDATEs have no WHERE, so each touches only the one bill row put in by SetUp. Each case
// therefore makes exactly one reference to store 001.
TEST_F(References, EachReferringTableCountsForTheStore) {
    const Referring cases[] = {
        {"current bill's store", "UPDATE curr_bill SET sc_id = '001'"},
        {"current transfer's issuing store", "UPDATE curr_bill SET sc_deptid = '001'"},
        {"posted bill's store", "UPDATE bill SET sc_id = '001'"},
        {"posted transfer's issuing store", "UPDATE bill SET sc_deptid = '001'"},
        {"stock row, even empty",
         "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES ('A00001', '001', 0, "
         "0)"},
    };
    for (const Referring& c : cases) {
        SCOPED_TRACE(c.where);
        withRow(c.insert, [&] {
            EXPECT_EQ(storeReferences(tx, QStringLiteral("001")), 1);
            EXPECT_EQ(storeReferences(tx, QStringLiteral("002")), 0);
        });
    }
}

// With the connection gone, the three counts come back as std::nullopt rather than 0, so a caller
// can tell a failed count from one that found no references.
TEST_F(References, ACountThatCannotBeTakenIsNoCount) {
    // TearDown disconnects only while connected, so closing the connection here is not repeated
    // there.
    ASSERT_EQ(tx.disconnect(), 0);
    EXPECT_EQ(goodsReferences(tx, QStringLiteral("A00001")), std::nullopt);
    EXPECT_EQ(extraUnitUses(tx, QStringLiteral("A00001"), QStringLiteral("箱")), std::nullopt);
    EXPECT_EQ(storeReferences(tx, QStringLiteral("001")), std::nullopt);
}

}  // namespace
}  // namespace dulo::client::testing
