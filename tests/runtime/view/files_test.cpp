// ImportFile and SaveAs: GBK tab-separated text and spreadsheets.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fixture.h"
#include "runtime/text/gbk.h"
#include "tests/support/filelimit.h"

namespace dulo::view::testing {
namespace {

// Files adds file helpers to Database, so each test gets a fresh temporary folder, the item table
// and a connected transaction, and every file it writes lies in that folder.
class Files : public Database {
  protected:
    QString path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }
    void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        // A failed open is a fatal failure that returns from this helper before any bytes are
        // written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Opening WriteOnly truncates what was there, so the file holds exactly these bytes.
        f.write(bytes);
    }
    QByteArray read(const QString& file) {
        QFile f(file);
        // A file that cannot be opened reads as an empty array, so a comparison with expected
        // bytes fails instead of reading nothing silently.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Files, TextRoundTripKeepsChineseNullsAndNumbers) {
    exec(QStringLiteral("INSERT INTO item VALUES ('G1', '螺丝钉', 0.1, 3, '2024-05-06')"));
    exec(QStringLiteral("INSERT INTO item VALUES ('G2', '', 1500, NULL, NULL)"));
    exec(QStringLiteral("INSERT INTO item VALUES ('G3', NULL, NULL, NULL, NULL)"));
    auto out = store();
    ASSERT_EQ(out->retrieve(), 3);
    const QString file = path("codes.txt");
    // Stale content goes in first, so the expected bytes show that saveAs replaces the file rather
    // than adding to it.
    write(file, "old content that must go");
    ASSERT_EQ(out->saveAs(file, SaveAsType::Text, false), 1);
    // With false there is no heading line. Fields are tab-separated, each row ends in CRLF, a null
    // or empty value leaves its field empty, and 0.1 is written as its shortest text.
    EXPECT_EQ(read(file), text::toGbk(QStringLiteral("G1\t螺丝钉\t0.1\t3\t2024-05-06\r\n"
                                                     "G2\t\t1500\t\t\r\n"
                                                     "G3\t\t\t\t\r\n")));

    exec(QStringLiteral("DELETE FROM item"));
    auto in = store();
    // With the table emptied, nothing is retrieved, so the imported rows become rows 1 to 3.
    in->retrieve();
    EXPECT_EQ(in->importFile(file), 3);
    // Imported rows are new and changed, which is what makes update() insert them.
    EXPECT_EQ(in->getItemStatus(1, 0), ItemStatus::NewModified);
    ASSERT_EQ(in->update(), 1);
    in->retrieve();
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= out->columnCount(); ++c) {
            if (r == 2 && c == 2) {
                continue;  // the empty name, below
            }
            // Streaming row and column into the failure names the cell that differs.
            EXPECT_EQ(in->getItem(r, c), out->getItem(r, c)) << r << ":" << c;
        }
    }
    // An empty text comes back as null: a text file cannot tell them apart.
    EXPECT_TRUE(in->getItemString(2, "name").isNull());
}

// A long column holds every 64-bit whole number exactly, whether typed, imported, saved or read
// back: past 2^53 a double would land on a neighbour.
TEST_F(Files, LongsBeyondADoublesPrecisionStayExact) {
    const qint64 big = 9007199254740993;  // 2^53 + 1
    auto ds = store();
    // Fields run id, name, qty, cls, made; only id and cls are filled, so cls carries the large
    // values.
    write(path("big.txt"), "B1\t\t\t9007199254740993\t\r\nB2\t\t\t-9223372036854775807\t\r\n");
    ASSERT_EQ(ds->importFile(path("big.txt")), 2);
    EXPECT_EQ(ds->getItemLong(1, "cls"), big);
    EXPECT_EQ(ds->getItemLong(2, "cls"), -9223372036854775807);

    // insertRow(0) appends and answers the new row's number, here 3 after the two imported rows.
    const int typed = ds->insertRow(0);
    ASSERT_EQ(ds->setItem(typed, "id", QStringLiteral("B3")), 1);
    // QVariant(big + 2) holds a qint64, so the value never passes through a double.
    ASSERT_EQ(ds->setItem(typed, "cls", QVariant(big + 2)), 1);
    EXPECT_EQ(ds->getItemLong(typed, "cls"), big + 2);
    // One more than a stored value is a change, not the same number.
    ASSERT_EQ(ds->update(), 1);
    ASSERT_EQ(ds->setItem(1, "cls", QVariant(big + 1)), 1);
    // Column 4 is cls in the definition's column order.
    EXPECT_EQ(ds->getItemStatus(1, 4), ItemStatus::DataModified);
    ASSERT_EQ(ds->update(), 1);

    auto back = store();
    // ORDER BY id returns B1, B2 and B3, matching the row numbers used before.
    ASSERT_EQ(back->retrieve(), 3);
    EXPECT_EQ(back->getItemLong(1, "cls"), big + 1);
    EXPECT_EQ(back->getItemLong(2, "cls"), -9223372036854775807);
    EXPECT_EQ(back->getItemLong(3, "cls"), big + 2);
}

TEST_F(Files, ImportAcceptsLfAndAnswersMinusFiveForAMissingFile) {
    auto ds = store();
    write(path("lf.txt"), text::toGbk(QStringLiteral("L1\t名\t2\t\t\nL2\t\t\t\t\n")));
    EXPECT_EQ(ds->importFile(path("lf.txt")), 2);
    EXPECT_EQ(ds->getItemString(1, "name"), "名");
    EXPECT_EQ(ds->importFile(path("missing.txt")), ImportCannotOpen);
    write(path("empty.txt"), "");
    EXPECT_EQ(ds->importFile(path("empty.txt")), 0);
    // Neither the failed nor the empty import added to the two rows from lf.txt.
    EXPECT_EQ(ds->rowCount(), 2);
}

TEST_F(Files, AMalformedFileAppendsNothing) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int answer;
    };
    // Five fields, one for each column of the view.
    const QByteArray good = "OK1\tgood\t1\t1\t2024-01-01\r\n";
    // Each case puts its bad line after a good one, so a zero row count shows that rows already
    // parsed are dropped too. The seven Chinese characters take 14 GBK bytes against char(12).
    const Case cases[] = {
        {"too few fields", good + "X1\tname\r\n", ImportFieldCount},
        {"too many fields", good + "X1\ta\t1\t1\t2024-01-01\textra\r\n", ImportFieldCount},
        {"a text in a number field", good + "X1\ta\tmany\t1\t\r\n", ImportBadValue},
        {"an impossible date", good + "X1\ta\t1\t1\t2024-13-01\r\n", ImportBadValue},
        {"a name over 12 bytes",
         good + text::toGbk(QStringLiteral("X1\t七个汉字的名字\t1\t1\t\r\n")), ImportTooWide},
        {"bytes that are not GBK", good + "X1\t\xff\xff\t1\t1\t\r\n", ImportBadEncoding},
    };
    for (const Case& c : cases) {
        // A fresh store per case, so an earlier case leaves no rows behind.
        auto ds = store();
        write(path("bad.txt"), c.bytes);
        EXPECT_EQ(ds->importFile(path("bad.txt")), c.answer) << c.name;
        EXPECT_EQ(ds->rowCount(), 0) << c.name;
    }
}

TEST_F(Files, SpreadsheetHasHeadingsAndReplacesTheFile) {
    exec(QStringLiteral("INSERT INTO item VALUES ('G1', '螺丝钉', 2.5, 3, '2024-05-06')"));
    auto ds = store();
    ds->retrieve();
    // The .exl name is no spreadsheet extension; the Excel format is written regardless.
    const QString file = path("djtj.exl");
    write(file, "old");
    ASSERT_EQ(ds->saveAs(file, SaveAsType::Excel, true), 1);
    EXPECT_TRUE(read(file).startsWith("PK\x03\x04"));  // an .xlsx package, whatever its name
    // A folder that does not exist answers -1 in both formats.
    EXPECT_EQ(ds->saveAs(dir.filePath("no/such/folder/x.xlsx"), SaveAsType::Excel, true), -1);
    EXPECT_EQ(ds->saveAs(dir.filePath("no/such/folder/x.txt"), SaveAsType::Text, false), -1);

    // A cell the format cannot hold fails the save; the file saved before stays as it was.
    const QByteArray saved = read(file);
    // Hidden entries are listed too, so a leftover temporary file beside the target would show.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // The 40000-character name is set in memory only; the next saveAs has to reject it.
    ASSERT_EQ(ds->setItem(1, "name", QString(40000, u'x')), 1);
    EXPECT_EQ(ds->saveAs(file, SaveAsType::Excel, true), -1);
    EXPECT_TRUE(read(file) == saved);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
}

// A disk that fills up while a view is saved, in either format: the file saved before stays
// byte for byte, nothing is left beside it, and the failure says the disk is full.
TEST_F(Files, AFullDiskLeavesTheFileSavedBefore) {
    // 400 rows make either format larger than 4096 bytes, as the last check confirms.
    for (int i = 0; i < 400; ++i) {
        exec(QStringLiteral("INSERT INTO item VALUES ('G%1', '螺丝钉%1', 2.5, 3, '2024-05-06')")
                 .arg(i));
    }
    auto ds = store();
    ds->retrieve();
    for (const SaveAsType type : {SaveAsType::Text, SaveAsType::Excel}) {
        SCOPED_TRACE(type == SaveAsType::Text ? "text" : "spreadsheet");
        // One name without an extension serves both formats in turn.
        const QString file = path("saved");
        write(file, "the earlier export\r\n");
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QString failure;
        {
            // The inner block confines FullDisk to the one failing save; it is gone before the
            // checks and the retry.
            const dulo::testing::FullDisk full(4096);
            // The fourth argument receives the failure text.
            EXPECT_EQ(ds->saveAs(file, type, true, &failure), -1);
        }
        EXPECT_EQ(read(file), "the earlier export\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
        // %1 is the full path of the file being saved.
        EXPECT_EQ(failure, QStringLiteral("磁盘已满,写不下 %1。请在这个磁盘上腾出空间(删除或"
                                          "移走不用的文件)后再做一次。")
                               .arg(file));
        // With the limit lifted, the same call succeeds and replaces the earlier export.
        EXPECT_EQ(ds->saveAs(file, type, true, &failure), 1);
        EXPECT_GT(QFileInfo(file).size(), 4096);
    }
}

}  // namespace
}  // namespace dulo::view::testing
