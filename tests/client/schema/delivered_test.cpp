/*
 * Tests the embedded database that createDeliveredDatabase writes into a folder and the working
 * folder that installWorkingFolder builds around it. They cover the delivered bill kinds, captions
 * and administrator, the three header-to-lines cascades, how statementsOf cuts a script into
 * statements, and refusals that leave existing files as they were. They also check file modes,
 * that the external sqlite3 tool can read the result, and that generated passwords avoid
 * look-alike symbols. Tests that need files make their own QTemporaryDir, so no test shares state
 * with another. Database checks go through connectTo or, for the outside view, sqliteTool.
 */
#include "client/schema/delivered.h"
#include "client/password/password.h"
#include "client/schema/install.h"
#include "client/settings/settings.h"
#include "runtime/db/transaction.h"
#include "runtime/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/files.h"

using dulo::db::Row;
using dulo::db::Transaction;

namespace {

// Opens the folder's database through the runtime Transaction. A failed connect is recorded with
// the SQL error text, but the Transaction is still returned, so the caller's later queries fail on
// their own instead of the test stopping here.
std::unique_ptr<Transaction> connectTo(const QString& folder) {
    auto t = std::make_unique<Transaction>();
    t->setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD='"));
    t->setWorkingFolder(folder);
    EXPECT_EQ(t->connect(), 0) << qPrintable(t->sqlErrText());
    return t;
}

// A freshly made database must hold eight bill kinds 01 to 08, the three captions in
// system_status, and an administrator whose stored hash checks against the password passed in.
TEST(Delivered, HoldsTheKindsTheCaptionsAndTheAdministrator) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral("K9"), &error))
        << qPrintable(error);
    auto t = connectTo(dir.path());

    QStringList kinds;
    // For each kind the next bill number must be the kind's id followed by 00000001, so kind 03
    // starts at 0300000001, and gbkWidth of the name must be at most 10. The callback returns true
    // to keep reading rows.
    t->select(QStringLiteral("SELECT bt_id, bt_name, bt_next_bino FROM bill_type ORDER BY bt_id"),
              {}, [&](const Row& row) {
                  const QString id = row.raw(0).toString();
                  const QString name = row.raw(1).toString();
                  EXPECT_EQ(row.raw(2).toString(), id + QStringLiteral("00000001"));
                  EXPECT_LE(dulo::text::gbkWidth(name), 10) << qPrintable(name);
                  kinds << id;
                  return true;
              });
    // ORDER BY bt_id makes the comparison with an exact ordered list meaningful, so a missing,
    // extra or renumbered kind fails here.
    EXPECT_EQ(kinds, (QStringList{"01", "02", "03", "04", "05", "06", "07", "08"}));

    QString fj2, fj1, bdFj2;
    QVariant style;
    QDateTime workDate;
    // Row 1 of system_status must exist; ASSERT stops the test if the select does not return 0.
    ASSERT_EQ(
        t->selectInto(QStringLiteral("SELECT mtrl_fj2, bd_fj1, bd_fj2, mtrl_mng_style, work_date "
                                     "FROM system_status WHERE id = 1"),
                      {}, {&fj2, &fj1, &bdFj2, &style, &workDate}),
        0);
    EXPECT_EQ(QStringList({fj2, fj1, bdFj2}),
              (QStringList{QStringLiteral("未用"), QStringLiteral("生产批号"),
                           QStringLiteral("生产日期")}));
    // The test expects mtrl_mng_style to come back as an invalid QVariant, that is, no stored
    // value, while work_date must be filled in at creation.
    EXPECT_FALSE(style.isValid());
    EXPECT_TRUE(workDate.isValid());

    int id = -1;
    QString pswd;
    // The administrator is looked up by name through a bound parameter, so its id is checked
    // against kAdminId rather than assumed.
    ASSERT_EQ(
        t->selectInto(QStringLiteral("SELECT op_id, op_pswd FROM operators WHERE op_name = ?"),
                      {QStringLiteral("超级用户")}, {&id, &pswd}),
        0);
    EXPECT_EQ(id, dulo::schema::kAdminId);
    // The stored password must be a pbkdf2-sha256 record, not the plain text, and
    // gf_password_check must accept K9 against it.
    EXPECT_TRUE(pswd.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(gf_password_check(QStringLiteral("K9"), pswd));

    // Keys the writers rely on.
    EXPECT_LT(
        t->execute(QStringLiteral(
            "INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 1, '001'), (1, 2, '001')")),
        0);
    // The oprt_power insert above must fail (a negative result) because both rows share oprt_id 1,
    // so oprt_id is a key there. This insert must succeed with two rows sharing id 1, so id alone
    // is not unique in curr_online_op.
    EXPECT_EQ(
        t->execute(QStringLiteral("INSERT INTO curr_online_op (id, op_id) VALUES (1, 1), (1, 2)")),
        0);
}

// The three cascades of the schema, and no other enforced reference.
TEST(Delivered, DeletingAHeaderDeletesItsLinesOnly) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral("K9"), &error));
    auto sqlca = connectTo(dir.path());
    // ASSERT inside a lambda only returns from the lambda, so a failed statement logs its SQL and
    // error text but the test body carries on.
    const auto exec = [&](const QString& sql, const dulo::db::Values& values = {}) {
        ASSERT_EQ(sqlca->execute(sql, values), 0)
            << qPrintable(sql) << qPrintable(sqlca->sqlErrText());
    };
    // Returns the single integer the query yields, or -1 when the select fails, so a failed query
    // can never pass as a count of 0.
    const auto count = [&](const QString& sql, const dulo::db::Values& values = {}) {
        qint64 n = -1;
        return sqlca->selectInto(sql, values, {&n}) == 0 ? n : -1;
    };
    // Each case names a header table, its lines table, the key column they share, and a line
    // insert that takes the key and the item number.
    struct Case {
        const char* header;
        const char* lines;
        const char* key;
        const char* lineInsert;
    };
    // For product_detail the item number goes into mtrl_id ('M' || 1 gives M1), so the two lines
    // of one product differ by mtrl_id instead of an item column.
    const Case cases[] = {
        {"curr_bill", "curr_bill_detail", "bi_no",
         "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id) VALUES (?, ?, 'M1')"},
        {"bill", "bill_detail", "bi_no",
         "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id) VALUES (?, ?, 'M1')"},
        {"product", "product_detail", "prd_id",
         "INSERT INTO product_detail (prd_id, mtrl_id) VALUES (?, 'M' || ?)"},
    };
    for (const Case& c : cases) {
        const QString header = QString::fromLatin1(c.header);
        const QString key = QString::fromLatin1(c.key);
        // Two headers get two lines each. Deleting the first must remove exactly its two lines and
        // leave the second header's two.
        for (const char* id : {"0100000001", "0100000002"}) {
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(header, key),
                 {QString::fromLatin1(id)});
            for (int item = 1; item <= 2; ++item) {
                exec(QString::fromLatin1(c.lineInsert), {QString::fromLatin1(id), item});
            }
        }
        exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(header, key),
             {QStringLiteral("0100000001")});
        // The test expects the DELETE to report 1 row, just the header, even though two lines go
        // with it.
        EXPECT_EQ(sqlca->sqlNRows(), 1) << c.header;
        const QString lines =
            QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(c.lines, key);
        EXPECT_EQ(count(lines, {QStringLiteral("0100000001")}), 0) << c.lines;
        EXPECT_EQ(count(lines, {QStringLiteral("0100000002")}), 2) << c.lines;
    }
    // No other reference is enforced: goods and stores go while rows still name them.
    exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id) VALUES ('M1')"));
    exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id) VALUES ('M1', '001')"));
    // Had mtrl_store a restricting or cascading reference to mtrl_coding, this DELETE would fail
    // or the count below would drop to 0.
    exec(QStringLiteral("DELETE FROM mtrl_coding"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mtrl_store")), 1);
}

// A script is cut into statements at the stops that end them, never at one inside a comment,
// a text or a quoted name; the comments themselves go.
TEST(Delivered, ScriptSplitsAtStopsOutsideCommentsAndQuotes) {
    // The cases put a stop in a block comment, in a line comment, in a text with a doubled quote
    // and in a quoted name. They also include an empty statement after ';;', which must yield
    // nothing, and a last statement with no stop, which must still be returned.
    const struct {
        const char* script;
        QStringList statements;
    } cases[] = {
        {"/* the kinds; numbered from 1 */\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2);",
         {"INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)"}},
        {"INSERT INTO t /* one row; */ VALUES (1); /* the end; */", {"INSERT INTO t VALUES (1)"}},
        {"-- the rows; all of them\nINSERT INTO t VALUES ('a;b', 'it''s; one');;",
         {"INSERT INTO t VALUES ('a;b', 'it''s; one')"}},
        {"CREATE TABLE \"x;y\" (a int);\nSELECT 1 -- no stop at the end",
         {"CREATE TABLE \"x;y\" (a int)", "SELECT 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QStringList got = dulo::schema::statementsOf(QString::fromUtf8(c.script));
        for (QString& statement : got) {
            statement = statement.simplified();
        }
        EXPECT_EQ(got, c.statements);
    }
}

// An empty password must make nothing in the folder. A second creation where dulo.db already
// exists must fail with a message and leave the file, the folder's listing and the first password
// as they were.
TEST(Delivered, NeverReplacesADatabaseOrStoresAnEmptyPassword) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral(""), &error));
    // The folder must still be empty after the refused call, so the refusal happens before any
    // file is written.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    ASSERT_TRUE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral("A1"), &error));
    const QString db = dir.filePath(QStringLiteral("dulo.db"));
    const qint64 size = QFileInfo(db).size();
    // The unchanged size is a coarse sign that the existing database was not rewritten. The file
    // list check below also rules out any other file left behind by the refused run.
    EXPECT_FALSE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral("B2"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(db).size(), size);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"dulo.db"});
    QString pswd;
    connectTo(dir.path())->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd});
    EXPECT_TRUE(gf_password_check(QStringLiteral("A1"), pswd));
}

// The source folder with help.doc and pictures/back.bmp plays the installation files. Each file
// holds its own name as content, so the copy can be checked byte for byte.
TEST(Install, MakesTheWorkingFolder) {
    QTemporaryDir files;
    QDir(files.path()).mkpath(QStringLiteral("pictures"));
    for (const char* name : {"help.doc", "pictures/back.bmp"}) {
        QFile f(files.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    QTemporaryDir root;
    // The target has a non-ASCII name and does not exist yet, so installWorkingFolder must create
    // it.
    const QString folder = root.filePath(QStringLiteral("工作"));
    QString error;
    // The enterprise name has spaces around it, and the settings must hold it trimmed.
    ASSERT_TRUE(dulo::schema::installWorkingFolder(folder, QStringLiteral(" 北方机械厂 "),
                                                   QStringLiteral("7QX2"), files.path(), &error))
        << qPrintable(error);
    const QDir dir(folder);
    EXPECT_TRUE(QFileInfo(dir.filePath("backup")).isDir());
    // The database and the settings (its password) are no other local user's to read.
    EXPECT_EQ(dulo::testing::fileMode(dir.filePath("dulo.db")), 0600);
    EXPECT_EQ(dulo::testing::fileMode(dir.filePath("dulo.ini")), 0600);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("pictures/back.bmp")));
    QFile help(dir.filePath("help.doc"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    EXPECT_EQ(help.readAll(), "help.doc");
    // Settings read back from the folder must report the single-machine edition class and the
    // trimmed enterprise name.
    const dulo::client::Settings settings(folder);
    EXPECT_TRUE(QFileInfo::exists(settings.filePath()));
    EXPECT_EQ(settings.appClass(), QStringLiteral("单机版"));
    EXPECT_EQ(settings.userName(), QStringLiteral("北方机械厂")) << "every report prints it";
    QString pswd;
    connectTo(folder)->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd});
    EXPECT_TRUE(gf_password_check(QStringLiteral("7QX2"), pswd));

    // A second run changes nothing, whatever it is given.
    EXPECT_FALSE(dulo::schema::installWorkingFolder(folder, QStringLiteral("南方"),
                                                    QStringLiteral("OTHER"), files.path(), &error));
    // The second run must fail with a message naming the folder, and the enterprise name and
    // password from the first run must stay in place.
    EXPECT_EQ(error, QStringLiteral("文件夹 %1 中已有数据库,没有做任何改动").arg(folder));
    EXPECT_EQ(dulo::client::Settings(folder).userName(), QStringLiteral("北方机械厂"));
    connectTo(folder)->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd});
    EXPECT_TRUE(gf_password_check(QStringLiteral("7QX2"), pswd));
}

// What the sqlite3 tool answers for `sql` on `file`: its output, or why it did not run.
QString sqliteTool(const QString& file, const QString& sql) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {file, sql});
    // A tool that cannot start, or takes over 60 seconds, gives a 'did not run' text, which fails
    // any comparison instead of hanging the test.
    if (!tool.waitForFinished(60000)) {
        return QStringLiteral("sqlite3 did not run: ") + tool.errorString();
    }
    // Output and error are joined and trimmed, so the caller compares the tool's whole answer, for
    // example 'ok' from integrity_check or an error message.
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()).trimmed();
}

// A repair or browser tool knows nothing of the program's own collation: the installed
// database, written and rewritten by the program, must still check, query and sort there.
TEST(Install, TheDatabaseChecksAndQueriesInTheSqliteTool) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("w"));
    QString error;
    // An empty path for the installation files is accepted, so only the database and settings are
    // needed for this test.
    ASSERT_TRUE(dulo::schema::installWorkingFolder(folder, QStringLiteral("北方机械厂"),
                                                   QStringLiteral("7QX2"), QString(), &error))
        << qPrintable(error);
    const QString file = QDir(folder).filePath(QStringLiteral("dulo.db"));
    EXPECT_EQ(sqliteTool(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    {
        auto t = connectTo(folder);
        // Inserts, an update and a delete on text-keyed tables with Chinese names, so rows and
        // their order are rewritten before the tool checks them.
        for (const char* sql : {
                 "INSERT INTO store_coding (sc_id, sc_name) VALUES ('002', '原料库'), "
                 "('001', '总库')",
                 "INSERT INTO employee_coding (emp_id, emp_name) VALUES ('001', '张三'), "
                 "('002', '阿强')",
                 "INSERT INTO mtrl_coding (mtrl_id, mtrl_name) VALUES ('A00001', '圆钢')",
                 "UPDATE mtrl_coding SET mtrl_name = '方钢' WHERE mtrl_id = 'A00001'",
                 "DELETE FROM store_coding WHERE sc_id = '002'",
                 "INSERT INTO store_coding (sc_id, sc_name) VALUES ('003', '成品库')",
             }) {
            ASSERT_EQ(t->execute(QString::fromUtf8(sql)), 0) << sql << qPrintable(t->sqlErrText());
        }
        // While the program holds it open (its log beside it) and after it let go.
        EXPECT_EQ(sqliteTool(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    EXPECT_EQ(sqliteTool(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The tool must sort sc_id without the program's collation: 001 before 003, with 002 deleted.
    // Each row comes back as an id|name line.
    EXPECT_EQ(sqliteTool(file, QStringLiteral("SELECT sc_id, sc_name FROM store_coding "
                                              "ORDER BY sc_id")),
              QStringLiteral("001|总库\n003|成品库"));
    // Looking a row up by its text key must work in the tool too.
    EXPECT_EQ(sqliteTool(file, QStringLiteral("SELECT emp_name FROM employee_coding "
                                              "WHERE emp_id = '002'")),
              QStringLiteral("阿强"));
}

// Each case must be refused with its exact message: an empty password, one with a lowercase
// letter, and one with a character that cannot be saved.
TEST(Install, RefusesPasswordsThatCannotBeTyped) {
    QTemporaryDir root;
    const struct {
        const char* password;
        const char* error;
    } cases[] = {
        {"", "超级用户的初始密码不能为空"},
        {"abc1",
         "超级用户的初始密码不能使用:密码中有小写字母“a”:登录时输入的字母都变成大写,"
         "这样的密码无法输入"},
        {"ÄB1", "超级用户的初始密码不能使用:密码中的字符“Ä”(U+00C4)无法保存,请换用其他字符"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(dulo::schema::installWorkingFolder(root.filePath("w"), QStringLiteral("厂"),
                                                        QString::fromUtf8(c.password), QString(),
                                                        &error))
            << c.password;
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        // The same folder path is checked after every case, so no refused call may create it, not
        // even in part.
        EXPECT_FALSE(QFileInfo::exists(root.filePath("w")));
    }
}

// A working folder goes into a new or empty folder, or into an earlier working folder without
// a database (a network client's); never among another program's files. Every report prints
// the enterprise name, so there is none without one.
TEST(Install, RefusesFoldersOfOtherFilesAndAnEmptyEnterpriseName) {
    QTemporaryDir root;
    // Creates a folder under root holding empty files with the given names, and returns the
    // folder's path.
    const auto make = [&](const QString& name, const QStringList& files) {
        const QString folder = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        for (const QString& file : files) {
            QFile f(QDir(folder).filePath(file));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return folder;
    };
    const QString checkout = make(QStringLiteral("checkout"), {"CMakeLists.txt", "README.md"});
    // A folder holding only a hidden entry still counts as holding other files.
    const QString hidden = make(QStringLiteral("hidden"), {".git"});
    const QString empty = make(QStringLiteral("empty"), {});
    // An earlier working folder with dulo.ini, help.doc and dulo.dat but no database must accept
    // the installation and take the new enterprise name.
    const QString earlier = make(QStringLiteral("earlier"), {"dulo.ini", "help.doc", "dulo.dat"});
    const QString file = root.filePath(QStringLiteral("a file"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString refusedOthers = QStringLiteral(
        "文件夹 %1 中已有其他文件,不能作为工作文件夹,没有做任何改动。"
        "请选择一个新的或空的文件夹");
    // An empty error means the case must install. Otherwise the call must fail with exactly that
    // message.
    const struct {
        QString folder;
        QString enterprise;
        QString error;  // empty: installed
    } cases[] = {
        {checkout, QStringLiteral("北方机械厂"), refusedOthers.arg(checkout)},
        {hidden, QStringLiteral("北方机械厂"), refusedOthers.arg(hidden)},
        {file, QStringLiteral("北方机械厂"),
         QStringLiteral("%1 不是文件夹,没有做任何改动").arg(file)},
        {root.filePath(QStringLiteral("new")), QStringLiteral("  "),
         QStringLiteral("请填写企业名称,报表的表头都要印上它")},
        {empty, QStringLiteral("北方机械厂"), {}},
        {earlier, QStringLiteral("南方机械厂"), {}},
        {root.filePath(QStringLiteral("new")), QStringLiteral("东方机械厂"), {}},
    };
    // Cases run in order. 'new' is first refused for a blank enterprise name and must not be
    // created, so the last case still finds it absent and installs there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The listing includes hidden entries, so even a hidden file written by a refused run
        // would show up in the comparison.
        const QStringList before =
            QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString error;
        EXPECT_EQ(dulo::schema::installWorkingFolder(c.folder, c.enterprise, QStringLiteral("7QX2"),
                                                     QString(), &error),
                  c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(
                QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                before)
                << "nothing written";
            continue;
        }
        EXPECT_TRUE(QFileInfo::exists(QDir(c.folder).filePath(QStringLiteral("dulo.db"))));
        EXPECT_EQ(dulo::client::Settings(c.folder).userName(), c.enterprise);
    }
    // The plain file offered as a folder must still be a file after its refusal.
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST(Install, GeneratesCapitalsAndDigitsThatDoNotReadAlike) {
    // The default length is 8 symbols, or the count asked for, and only capitals and digits may
    // appear.
    const QString a = dulo::schema::generatePassword();
    const QString b = dulo::schema::generatePassword(12);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{8}$")).match(a).hasMatch())
        << qPrintable(a);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{12}$")).match(b).hasMatch())
        << qPrintable(b);
    // The two passwords are expected to differ; the 12-symbol one is cut to 8 for the comparison.
    EXPECT_NE(a, b.left(8));
    // passwordProblem must find nothing to object to in a generated password.
    EXPECT_TRUE(dulo::client::passwordProblem(a).isEmpty());
    // O and 0, I and 1 are told apart on no note: 4000 symbols hold none of them and every
    // one of the other 32.
    QSet<QChar> seen;
    for (int i = 0; i < 500; ++i) {
        for (const QChar c : dulo::schema::generatePassword()) {
            seen.insert(c);
        }
    }
    for (const QChar c : {u'O', u'0', u'I', u'1'}) {
        EXPECT_FALSE(seen.contains(c)) << char(c.unicode());
    }
    // 32 is 26 capitals plus 10 digits, less the four look-alikes. 500 passwords of 8 symbols give
    // 4000 draws to find every one of them.
    EXPECT_EQ(seen.size(), 32);
}

}  // namespace
