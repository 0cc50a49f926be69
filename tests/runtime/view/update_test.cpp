// Update: generated statements against the database, all or nothing per call.

#include <gtest/gtest.h>

#include "fixture.h"

namespace dulo::view::testing {
namespace {

class Update : public Database {
  protected:
    void SetUp() override {
        Database::SetUp();
        exec(QStringLiteral("INSERT INTO item (id, name, qty) VALUES ('K1', '旧', 1)"));
        exec(QStringLiteral("INSERT INTO item (id, name, qty) VALUES ('K2', 'two', 2)"));
        ds = store();
        ds->setDbErrorHandler([this](const DbError& e) {
            errors << e;
            return 1;
        });
        ASSERT_EQ(ds->retrieve(), 2);
    }
    std::unique_ptr<DataStore> ds;
    QList<DbError> errors;
};

TEST_F(Update, WritesInsertsChangesKeyChangesAndDeletes) {
    EXPECT_EQ(ds->setItem(1, "id", "K9"), 1);  // a key change: found by the key as read
    EXPECT_EQ(ds->setItem(1, "name", "新"), 1);
    EXPECT_EQ(ds->deleteRow(2), 1);
    const int row = ds->insertRow(0);
    EXPECT_EQ(ds->setItem(row, "id", "K3"), 1);
    EXPECT_EQ(ds->setItem(row, "qty", 3.25), 1);
    ds->insertRow(0);  // never given a value: not saved
    EXPECT_EQ(ds->update(), 1);
    EXPECT_EQ(items(), QStringList({"K3::3.25", "K9:新:1"}));
    EXPECT_TRUE(errors.isEmpty());
    // Statuses reset: a second update writes nothing and the key change is now the key.
    EXPECT_EQ(ds->deletedCount(), 0);
    EXPECT_EQ(ds->modifiedCount(), 0);
    EXPECT_EQ(ds->setItem(1, "qty", 7), 1);
    EXPECT_EQ(ds->update(), 1);
    EXPECT_EQ(items(), QStringList({"K3::3.25", "K9:新:7"}));
}

TEST_F(Update, AFailureInTheMiddleWritesNothingAndKeepsTheChangesPending) {
    EXPECT_EQ(ds->setItem(1, "name", "changed"), 1);
    for (const char* id : {"N1", "K2", "N3"}) {  // the second insert repeats a key
        EXPECT_EQ(ds->setItem(ds->insertRow(0), "id", id), 1);
    }
    EXPECT_EQ(ds->update(), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_LT(errors[0].sqlCode, 0);
    EXPECT_FALSE(errors[0].sqlErrText.isEmpty());
    EXPECT_EQ(errors[0].row, 4);
    EXPECT_EQ(items(), QStringList({"K1:旧:1", "K2:two:2"}));
    EXPECT_EQ(ds->getItemStatus(1, 0), ItemStatus::DataModified);
    EXPECT_EQ(ds->getItemStatus(4, 0), ItemStatus::NewModified);
    EXPECT_EQ(ds->setItem(4, "id", "N2"), 1);
    EXPECT_EQ(ds->update(), 1);
    EXPECT_EQ(items(), QStringList({"K1:changed:1", "K2:two:2", "N1::", "N2::", "N3::"}));
}

TEST_F(Update, AFailureInsideAnOpenTransactionLeavesItsEarlierWorkAlone) {
    tx.setAutoCommit(false);
    exec(QStringLiteral("INSERT INTO item (id) VALUES ('T1')"));
    EXPECT_EQ(ds->setItem(ds->insertRow(0), "id", "K1"), 1);
    EXPECT_EQ(ds->update(), -1);
    EXPECT_EQ(tx.commit(), 0);
    tx.setAutoCommit(true);
    EXPECT_EQ(items(), QStringList({"K1:旧:1", "K2:two:2", "T1::"}));
}

TEST_F(Update, ATextOverItsByteWidthIsRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(ds->setItem(2, "name", "ok"), 1);
    EXPECT_EQ(ds->setItem(1, "name", "七个汉字的名字"), 1);  // 14 GBK bytes in char(12)
    EXPECT_EQ(ds->update(), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].row, 1);
    EXPECT_EQ(items(), QStringList({"K1:旧:1", "K2:two:2"}));
    EXPECT_EQ(ds->setItem(1, "name", "六个汉字名字"), 1);  // 12 bytes fit
    EXPECT_EQ(ds->update(), 1);
    EXPECT_EQ(items(), QStringList({"K1:六个汉字名字:1", "K2:ok:2"}));
}

TEST_F(Update, ARowChangedByAnotherClientIsAnError) {
    exec(QStringLiteral("DELETE FROM item WHERE id = 'K2'"));
    EXPECT_EQ(ds->setItem(2, "qty", 9), 1);
    EXPECT_EQ(ds->update(), -1);
    EXPECT_EQ(ds->getItemStatus(2, 0), ItemStatus::DataModified);
}

TEST_F(Update, WithoutAHandlerTheEngineShowsTheDatabaseText) {
    QStringList shown;
    DataStore::setDbErrorReporter([&](const QString&, const QString& text) { shown << text; });
    ds->setDbErrorHandler(nullptr);
    EXPECT_EQ(ds->setItem(ds->insertRow(0), "id", "K1"), 1);
    EXPECT_EQ(ds->update(), -1);
    EXPECT_EQ(shown, QStringList({ds->lastError().sqlErrText}));
    ds->setDbErrorHandler([](const DbError&) { return 1; });
    EXPECT_EQ(ds->update(), -1);
    EXPECT_EQ(shown.size(), 1);  // 1 from the handler: no message
    DataStore::setDbErrorReporter(nullptr);
}

TEST_F(Update, StatusesSetByCodeDecideWhatIsWritten) {
    EXPECT_EQ(ds->setItem(1, "name", "dropped"), 1);
    EXPECT_EQ(ds->setItemStatus(1, 0, Buffer::Primary, ItemStatus::NotModified), 1);
    EXPECT_EQ(ds->setItemStatus(2, 3, Buffer::Primary, ItemStatus::DataModified),
              1);  // qty as it stands
    exec(QStringLiteral("UPDATE item SET qty = 99 WHERE id = 'K2'"));
    const int blank = ds->insertRow(0);
    EXPECT_EQ(ds->setItem(blank, "id", "K5"), 1);
    EXPECT_EQ(ds->setItemStatus(blank, 0, Buffer::Primary, ItemStatus::NotModified),
              1);  // stays new: not saved
    EXPECT_EQ(ds->getItemStatus(blank, 0), ItemStatus::New);
    EXPECT_EQ(ds->rowsDiscard(1, 1), 1);  // gone from view without a DELETE
    EXPECT_EQ(ds->update(), 1);
    EXPECT_EQ(items(), QStringList({"K1:旧:1", "K2:two:2"}));
    EXPECT_EQ(ds->deletedCount(), 0);
}

// A grid that keeps blank rows at its end saves one typed row at a time: every later blank row
// must still be inserted when it gets a value, and a refused one must not turn into a DELETE.
TEST_F(Update, BlankRowsStayNewThroughEverySaveAndARefusedOneIsDropped) {
    const int first = ds->insertRow(0);
    for (int i = 0; i < 5; ++i) {
        ds->insertRow(0);
    }
    struct Step {
        const char* what;
        int row;
        const char* column;
        QVariant value;
        int result;  // of the update after the step
    };
    const Step steps[] = {
        {"a code in the first blank row", first, "id", "N1", 1},
        {"an edit of a row that was read", 1, "name", "改", 1},
        {"a code in the second blank row", first + 1, "id", "N2", 1},
        {"an edit of the row just added", first, "qty", 5, 1},
        {"a code that is taken", first + 2, "id", "K2", -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(ds->setItem(s.row, s.column, s.value), 1);
        EXPECT_EQ(ds->update(), s.result);
        for (int blank = first + 3; blank <= ds->rowCount(); ++blank) {
            EXPECT_EQ(ds->getItemStatus(blank, 0), ItemStatus::New) << blank;
        }
    }
    // The grid drops the refused row: it never was in the table, so nothing is to be deleted.
    EXPECT_EQ(ds->getItemStatus(first + 2, 0), ItemStatus::NewModified);
    ASSERT_EQ(ds->deleteRow(first + 2), 1);
    EXPECT_EQ(ds->deletedCount(), 0);
    const std::pair<int, const char*> later[] = {{first + 2, "N3"}, {first + 3, "N4"}};
    for (const auto& [row, id] : later) {  // every later save works again
        ASSERT_EQ(ds->setItem(row, "id", id), 1);
        EXPECT_EQ(ds->update(), 1) << id;
    }
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(items(), QStringList({"K1:改:1", "K2:two:2", "N1::5", "N2::", "N3::", "N4::"}));
    EXPECT_EQ(ds->getItemStatus(ds->rowCount(), 0), ItemStatus::New);
    EXPECT_EQ(ds->getItemStatus(first, 0), ItemStatus::NotModified);
}

TEST_F(Update, AViewWithoutUpdateTableCannotBeSaved) {
    ViewDefinition def = itemDefinition();
    def.update.table.clear();
    DataStore ro;
    ASSERT_TRUE(ro.setDefinition(def));
    ro.setTransObject(tx);
    ro.setDbErrorHandler([](const DbError&) { return 1; });
    ro.retrieve();
    EXPECT_EQ(ro.setItem(1, "name", "x"), 1);
    EXPECT_EQ(ro.update(), -1);
    EXPECT_EQ(items(), QStringList({"K1:旧:1", "K2:two:2"}));
}

}  // namespace
}  // namespace dulo::view::testing
