// Code export, and the import that resets the system and loads the code files.

#include "client/codes/code_files.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/codes/fixture.h"

namespace dulo::client::testing {
namespace {

// Every test here starts from two material classes and two goods; tests that need bills, stock and
// reference rows add them with addWorkData. Export and import read and write the two code files in
// the shared temporary folder `dir`.
class CodeFiles : public CodesDatabase {
  protected:
    // Both classes share mc_order 1 and differ in mc_id and level, so a file column that carries
    // the order can be told apart from the one that carries the id.
    void SetUp() override {
        CodesDatabase::SetUp();
        exec(
            "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES (1, '原料', 2, 1)");
        exec(
            "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES (2, '钢材', 3, 1)");
        // A00001 fills all nine columns, with mtrl_fj2 null and mtrl_fj3 empty, so one row shows
        // how both kinds of missing text are written; B00001 leaves every optional column null.
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_fj1, mtrl_name, mtrl_fj2, mtrl_units, "
            "mtrl_fj3, mtrl_unitsf, mtrl_convdig, mtrl_mcid) "
            "VALUES ('A00001', 'φ20', '圆钢', NULL, '吨', '', '捆', 12.5, 2)");
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) VALUES ('B00001', '螺丝', "
            "'个')");
    }

    // Bills, stock, costs and a product that the import must clear, and reference data it must
    // keep.
    void addWorkData() {
        // Store, employee and operator rights are reference data the import must leave as they
        // are; the bills, stock, prices and product rows below are what it must clear.
        exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库')");
        exec("INSERT INTO employee_coding (emp_id, emp_name) VALUES ('001', '张三')");
        exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 0, '001')");
        exec(
            "INSERT INTO curr_bill (bi_no, bt_id, sc_id, bi_status) VALUES ('0100000007', '01', "
            "'001', 0)");
        exec(
            "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id) VALUES ('0100000007', 1, "
            "'A00001')");
        exec(
            "INSERT INTO bill (bi_no, bt_id, sc_id, bi_status) VALUES ('0200000003', '02', '001', "
            "1)");
        exec(
            "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id) VALUES ('0200000003', 1, 'A00001')");
        exec("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty) VALUES ('A00001', '001', 5)");
        exec("INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00001', 3, 3)");
        exec("INSERT INTO product (prd_id, prd_qntty) VALUES ('B00001', 1)");
        exec(
            "INSERT INTO product_detail (prd_id, mtrl_id, prd_mtrl_qntty) VALUES ('B00001', "
            "'A00001', 2)");
        // Moves every bill type's next number off its first value (01 becomes 0100000042), so the
        // import's reset to ...0001 can be seen.
        exec("UPDATE bill_type SET bt_next_bino = bt_id || '00000042'");
    }

    // Snapshot of each table the import clears, reloads or must keep, every block headed by its
    // table name, so comparing two snapshots shows a change in any of them.
    QStringList everything() {
        QStringList all;
        for (const char* table :
             {"curr_bill", "curr_bill_detail", "bill", "bill_detail", "mtrl_store", "mtrl_price",
              "product", "product_detail", "mtrl_class", "mtrl_coding", "bill_type", "store_coding",
              "employee_coding", "oprt_power", "operators", "system_status"}) {
            all << QString::fromLatin1(table) << rows(QStringLiteral("SELECT * FROM ") + table);
        }
        return all;
    }
};

// A class line is order, name, level, id. Class 2 (id 2, order 1, level 3) therefore prints as "1
// 钢材 3 2". A goods line keeps the nine columns in the order of the insert in SetUp.
TEST_F(CodeFiles, ExportWritesEachRowAsOneGbkLine) {
    const CodeNotice n = exportCodes(tx, dir.path());
    EXPECT_TRUE(n.ok);
    EXPECT_EQ(n.title, "提示");
    EXPECT_EQ(n.text,
              "编码信息被存储到当前应用程序所在目录下的文件名为rst_mtrlclass.txt,"
              "rst_mtrlid.txt的文件中");
    EXPECT_EQ(fileBytes(kClassFile), text::toGbk(u"1\t原料\t2\t1\r\n1\t钢材\t3\t2\r\n"));
    // Null and empty texts alike are empty fields; numbers are plain decimals.
    EXPECT_EQ(fileBytes(kGoodsFile), text::toGbk(u"A00001\tφ20\t圆钢\t\t吨\t\t捆\t12.5\t2\r\n"
                                                 u"B00001\t\t螺丝\t\t个\t\t\t\t\r\n"));
}

// The first three cases hold a tab or a line break and the last two hold characters GBK cannot
// encode. Each case is rejected before anything is written, and the message names the goods code
// and the file.
TEST_F(CodeFiles, ExportRefusesTextsThatWouldNotReadBack) {
    const char* lineBreak =
        "货品编码为B00001的记录含有制表符或换行符,无法写入rst_mtrlid.txt,导出失败";
    const char* notGbk =
        "货品编码为B00001的记录含有GBK编码无法保存的字符,无法写入rst_mtrlid.txt,导出失败";
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"圆\t钢", lineBreak}, {"圆\r\n钢", lineBreak}, {"圆\n钢", lineBreak},
        {"螺丝😀", notGbk},  // pasted into the cell; the file would hold "螺丝?"
        {"€螺丝", notGbk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so the checks after the export show that a refused export
        // creates neither file.
        QFile::remove(path(kClassFile));
        QFile::remove(path(kGoodsFile));
        exec("UPDATE mtrl_coding SET mtrl_name = ? WHERE mtrl_id = 'B00001'",
             {QString::fromUtf8(c.name)});
        const CodeNotice n = exportCodes(tx, dir.path());
        EXPECT_FALSE(n.ok);
        EXPECT_EQ(n.title, "警告");
        EXPECT_EQ(n.text, QString::fromUtf8(c.text));
        EXPECT_FALSE(QFile::exists(path(kClassFile)));
        EXPECT_FALSE(QFile::exists(path(kGoodsFile)));
    }
    // A class name is checked as well, and a refused export leaves the former files as they were.
    writeGbk(kGoodsFile, "A00001\t\t旧\t\t\t\t\t\t\r\n");
    // B00001 is made valid again, so the only fault left is in the class file. The goods file
    // keeps its old text as well, which shows both files are checked before either is written.
    exec("UPDATE mtrl_coding SET mtrl_name = '螺丝' WHERE mtrl_id = 'B00001'");
    exec("UPDATE mtrl_class SET mc_name = ? WHERE mc_id = 2", {QString::fromUtf8("钢材😀")});
    const CodeNotice n = exportCodes(tx, dir.path());
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(n.text,
              "分类编号为2的记录含有GBK编码无法保存的字符,无法写入rst_mtrlclass.txt,导出失败");
    EXPECT_EQ(fileBytes(kGoodsFile), text::toGbk(u"A00001\t\t旧\t\t\t\t\t\t\r\n"));
    EXPECT_FALSE(QFile::exists(path(kClassFile)));
}

// The messages name the whole path, so the expected paths come from the same path() helper.
TEST_F(CodeFiles, ExportIntoAFolderThatCannotBeWrittenFails) {
    const CodeNotice n = exportCodes(tx, path("no-such-folder"));
    EXPECT_FALSE(n.ok);
    // The sentence, then for each file why it could not be written and what to do.
    const QString missing =
        QStringLiteral("文件夹 %1 不存在,写不下 %2。请先建立这个文件夹后再做一次。");
    // First the heading line, then one line for each file, in class-then-goods order, each naming
    // the missing folder and the file it could not write.
    EXPECT_EQ(n.text,
              QStringLiteral("在导出编码信息时产生错误,导出失败\n") +
                  missing.arg(path("no-such-folder"), path("no-such-folder/rst_mtrlclass.txt")) +
                  u'\n' +
                  missing.arg(path("no-such-folder"), path("no-such-folder/rst_mtrlid.txt")));
}

TEST_F(CodeFiles, ATableThatCannotBeReadLeavesItsFileAsItWas) {
    writeGbk(kClassFile, "1\t旧类\t2\t1\r\n");
    // Renaming the table makes the export's read of mtrl_class fail, while the goods table can
    // still be read.
    exec("ALTER TABLE mtrl_class RENAME TO mtrl_class_away");
    ui::testing::Driver d;
    // Answers the one message box the failed read raises, so the test does not wait on it.
    d.answerBoxes({1});  // the engine's own message about the failed read
    const CodeNotice n = exportCodes(tx, dir.path());
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(n.text, "在导出编码信息时产生错误,导出失败");
    EXPECT_EQ(fileBytes(kClassFile), text::toGbk(u"1\t旧类\t2\t1\r\n"));
    // The goods file is still written, while the class file keeps its former bytes.
    EXPECT_TRUE(QFile::exists(path(kGoodsFile)));
}

TEST_F(CodeFiles, ImportOfTheExportedFilesResetsTheSystemAndKeepsTheCodes) {
    // The classes are read before the work data is added, so the comparison after the import is
    // against the rows from SetUp.
    const QStringList classes = rows("SELECT * FROM mtrl_class ORDER BY mc_id");
    addWorkData();
    // Goods keep the number of a class that was deleted; that must not stop the way back.
    exec("INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_mcid) VALUES ('D00001', '旧料', 9)");
    // The import below reads the files this export writes, so this is a full round trip through
    // the files.
    ASSERT_TRUE(exportCodes(tx, dir.path()).ok);
    // Taken after the export, so these rows are the reference data the import must leave
    // untouched.
    const QStringList kept = rows("SELECT * FROM store_coding") +
                             rows("SELECT * FROM employee_coding") +
                             rows("SELECT * FROM oprt_power") + rows("SELECT * FROM operators") +
                             rows("SELECT * FROM system_status");

    const CodeNotice n = importCodes(tx, dir.path());
    EXPECT_TRUE(n.ok) << qPrintable(n.text);
    EXPECT_EQ(n.text, "编码信息已经被成功导入");
    // The import's transaction is closed whether it commits or fails; the rollback test checks the
    // same thing.
    EXPECT_TRUE(tx.autoCommit());

    for (const char* table : {"curr_bill", "curr_bill_detail", "bill", "bill_detail", "mtrl_store",
                              "mtrl_price", "product", "product_detail"}) {
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
    }
    EXPECT_EQ(rows("SELECT * FROM mtrl_class ORDER BY mc_id"), classes);
    // The empty mtrl_fj3 of A00001 travels as an empty field, so it comes back as null.
    EXPECT_EQ(rows("SELECT mtrl_id, mtrl_name, mtrl_fj1, mtrl_units, mtrl_mcid, mtrl_unitsf, "
                   "mtrl_convdig, mtrl_fj2, mtrl_fj3 FROM mtrl_coding ORDER BY mtrl_id"),
              QStringList({"A00001|圆钢|φ20|吨|2|捆|12.5|<null>|<null>",
                           "B00001|螺丝|<null>|个|<null>|<null>|<null>|<null>|<null>",
                           "D00001|旧料|<null>|<null>|9|<null>|<null>|<null>|<null>"}));
    EXPECT_EQ(rows("SELECT * FROM store_coding") + rows("SELECT * FROM employee_coding") +
                  rows("SELECT * FROM oprt_power") + rows("SELECT * FROM operators") +
                  rows("SELECT * FROM system_status"),
              kept);
    // Each of the eight bill types, 01 to 08, goes back to its id followed by 00000001, after
    // addWorkData had set 00000042.
    EXPECT_EQ(rows("SELECT bt_next_bino FROM bill_type ORDER BY bt_id"),
              QStringList({"0100000001", "0200000001", "0300000001", "0400000001", "0500000001",
                           "0600000001", "0700000001", "0800000001"}));
}

// An empty class file is accepted, a goods row with an empty class field gets a null mtrl_mcid,
// and the trailing empty line is skipped instead of being taken as a line short of fields.
TEST_F(CodeFiles, ImportLoadsAGoodsWithoutClassAndSkipsBlankLines) {
    writeGbk(kClassFile, "");
    writeGbk(kGoodsFile, "C00001\t\t新料\t\t\t\t\t\t\r\n\r\n");
    ASSERT_TRUE(importCodes(tx, dir.path()).ok);
    EXPECT_EQ(rows("SELECT mtrl_id, mtrl_name, mtrl_mcid FROM mtrl_coding"),
              QStringList({"C00001|新料|<null>"}));
    EXPECT_EQ(count("mtrl_class"), 0);
}

TEST_F(CodeFiles, ImportKeepsNumbersAtTheEdgeOfWhatADoubleHoldsExactly) {
    // The first class field is stored as mc_order and the last as mc_id. Both are ±2^53, the
    // largest whole numbers a double holds exactly; 2^53 + 1 is refused in the broken cases below.
    writeGbk(kClassFile, "-9007199254740992\t原料\t2\t9007199254740992\r\n");
    writeGbk(kGoodsFile, "C00001\t\t新料\t\t\t\t\t1e-300\t9007199254740992\r\n");
    const CodeNotice n = importCodes(tx, dir.path());
    ASSERT_TRUE(n.ok) << qPrintable(n.text);
    EXPECT_EQ(rows("SELECT mc_id, mc_order FROM mtrl_class"),
              QStringList({"9007199254740992|-9007199254740992"}));
    EXPECT_EQ(rows("SELECT mtrl_mcid, mtrl_convdig > 0 FROM mtrl_coding"),
              QStringList({"9007199254740992|1"}));
}

struct BrokenPair {
    const char* why;
    const char* classes;  // null: the file is missing
    // Null here too means the file is not written, as in the goods-file-missing case.
    const char* goods;
    const char* title;
    const char* text;
};

TEST_F(CodeFiles, ImportOfABrokenPairChangesNothingAndNamesFileAndLine) {
    const char* goodClasses = "1\t原料\t2\t1\r\n1\t钢材\t3\t2\r\n";
    const char* goodGoods = "A00001\t\t圆钢\t\t吨\t\t\t\t2\r\n";
    // Numbers are refused when they do not parse, when they are nan or infinite, or when they lie
    // beyond ±2^53. Texts are refused when they are wider in bytes than their column allows, when
    // a code is repeated or empty, or when the bytes are not GBK.
    const BrokenPair cases[] = {
        {"class file missing", nullptr, goodGoods, "提示",
         "找不到用于导入编码信息的rst_mtrlclass.txt文件"},
        {"goods file missing", goodClasses, nullptr, "提示",
         "找不到用于导入编码信息的rst_mtrlid.txt文件"},
        {"a goods line short of a field", goodClasses, "A00001\t\t圆钢\t\t吨\t\t\t2\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:应有9个字段,实有8个。导入已取消,数据没有任何改动"},
        {"a class number that is no number", "1\t原料\t2\t1\r\nx\t钢材\t3\t2\r\n", goodGoods,
         "警告", "文件rst_mtrlclass.txt第2行有误:分类组号“x”不是数字。导入已取消,数据没有任何改动"},
        {"a factor that is no number", goodClasses, "A00001\t\t圆钢\t\t吨\t\t捆\t1o\t2\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:附加当量“1o”不是数字。导入已取消,数据没有任何改动"},
        {"a factor of nan (it would be stored as null)", goodClasses,
         "A00001\t\t圆钢\t\t吨\t\t捆\tnan\t2\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:附加当量“nan”不是数字。导入已取消,数据没有任何改动"},
        {"a factor of inf", goodClasses, "A00001\t\t圆钢\t\t吨\t\t捆\t-inf\t2\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:附加当量“-inf”不是数字。导入已取消,数据没有任何改动"},
        {"a class number of inf", goodClasses, "A00001\t\t圆钢\t\t吨\t\t\t\tinf\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:分类编号“inf”不是数字。导入已取消,数据没有任何改动"},
        {"a class number one past 2^53 (a double would round it)",
         "1\t原料\t2\t9007199254740993\r\n", goodGoods, "警告",
         "文件rst_mtrlclass.txt第1行有误:分类编号“9007199254740993”不是数字。导入已取消,"
         "数据没有任何改动"},
        {"a level far below -2^53", "1\t原料\t-9223372036854775807\t1\r\n", goodGoods, "警告",
         "文件rst_mtrlclass.txt第1行有误:分类级别“-9223372036854775807”不是数字。导入已取消,"
         "数据没有任何改动"},
        {"a name wider than 12 bytes", goodClasses, "A00001\t\t热轧圆钢棒材料\t\t吨\t\t\t\t2\r\n",
         "警告",
         "文件rst_mtrlid.txt第1行有误:货品名称“热轧圆钢棒材料”超过12个字节。导入已取消,"
         "数据没有任何改动"},
        {"a code wider than 6 bytes", goodClasses, "A000001\t\t圆钢\t\t吨\t\t\t\t2\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:货品编码“A000001”超过6个字节。导入已取消,数据没有任何改动"},
        {"a goods code twice", goodClasses,
         "A00001\t\t圆钢\t\t吨\t\t\t\t2\r\nB00001\t\t螺丝\t\t个\t\t\t\t\r\nA00001\t\t方钢\t\t吨\t\t"
         "\t\t2\r\n",
         "警告", "文件rst_mtrlid.txt第3行有误:货品编码A00001重复出现。导入已取消,数据没有任何改动"},
        {"a class number twice", "1\t原料\t2\t1\r\n1\t钢材\t3\t1\r\n", goodGoods, "警告",
         "文件rst_mtrlclass.txt第2行有误:分类编号1重复出现。导入已取消,数据没有任何改动"},
        {"a goods line without a code", goodClasses, "\t\t圆钢\t\t吨\t\t\t\t2\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:货品编码为空。导入已取消,数据没有任何改动"},
        {"bytes that are not GBK", goodClasses, "A00001\t\t\xff\xff\t\t吨\t\t\t\t2\r\n", "警告",
         "文件rst_mtrlid.txt第1行有误:含有不是GBK编码的文字。导入已取消,数据没有任何改动"},
    };
    // Work data and the exported codes exist before any case runs, so each failed import is
    // compared against one full snapshot. This proves nothing is deleted before the files have
    // been checked.
    addWorkData();
    const QStringList before = everything();
    for (const BrokenPair& c : cases) {
        SCOPED_TRACE(c.why);
        // Clearing both files keeps one case's files from carrying over into the next, above all
        // in the cases where a file is left missing.
        QFile::remove(path(kClassFile));
        QFile::remove(path(kGoodsFile));
        if (c.classes) {
            writeGbk(kClassFile, c.classes);
        }
        if (c.goods) {
            QFile f(path(kGoodsFile));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Written byte for byte where the case carries bytes that are not GBK.
            const QByteArray utf8(c.goods);
            f.write(utf8.contains('\xff')
                        ? text::toGbk(QString::fromUtf8(utf8)).replace("??", "\xff\xff")
                        : text::toGbk(QString::fromUtf8(utf8)));
        }
        const CodeNotice n = importCodes(tx, dir.path());
        EXPECT_FALSE(n.ok);
        EXPECT_EQ(n.title, QString::fromUtf8(c.title));
        EXPECT_EQ(n.text, QString::fromUtf8(c.text));
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(CodeFiles, AnImportTheDatabaseRefusesIsRolledBackWhole) {
    addWorkData();
    ASSERT_TRUE(exportCodes(tx, dir.path()).ok);
    const QStringList before = everything();
    // The trigger aborts any insert into mtrl_coding, so the import fails while it loads the
    // goods, after the clearing and the class load have already run in its transaction.
    exec(
        "CREATE TRIGGER refuse_goods BEFORE INSERT ON mtrl_coding "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    ui::testing::Driver d;
    // Answers the single box the engine shows for the database error.
    d.answerBoxes({1});
    const CodeNotice n = importCodes(tx, dir.path());
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(n.title, "警告");
    EXPECT_EQ(everything(), before);
    // Besides the restored data, the transaction is closed, so the connection is back in
    // autocommit after the failure.
    EXPECT_TRUE(tx.autoCommit());
    // The import's stores have no error handler: the engine shows the database's own text.
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_TRUE(d.boxes()[0].text.contains("refused")) << qPrintable(d.boxes()[0].text);
}

}  // namespace
}  // namespace dulo::client::testing
