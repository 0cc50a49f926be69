#include "client/schema/delivered.h"
#include "client/schema/install.h"
#include "client/schema/password.h"
#include "client/schema/settings.h"
#include "runtime/db/transaction.h"
#include "runtime/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/files.h"

using dulo::db::Row;
using dulo::db::Transaction;

namespace {

std::unique_ptr<Transaction> connectTo(const QString& folder) {
    auto t = std::make_unique<Transaction>();
    t->setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD='"));
    t->setWorkingFolder(folder);
    EXPECT_EQ(t->connect(), 0) << qPrintable(t->sqlErrText());
    return t;
}

TEST(Delivered, HoldsTheKindsTheCaptionsAndTheAdministrator) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral("K9"), &error))
        << qPrintable(error);
    auto t = connectTo(dir.path());

    QStringList kinds;
    t->select(QStringLiteral("SELECT bt_id, bt_name, bt_next_bino FROM bill_type ORDER BY bt_id"),
              {}, [&](const Row& row) {
                  const QString id = row.raw(0).toString();
                  const QString name = row.raw(1).toString();
                  EXPECT_EQ(row.raw(2).toString(), id + QStringLiteral("00000001"));
                  EXPECT_LE(dulo::text::gbkWidth(name), 10) << qPrintable(name);
                  kinds << id;
                  return true;
              });
    EXPECT_EQ(kinds, (QStringList{"01", "02", "03", "04", "05", "06", "07", "08"}));

    QString fj2, fj1, bdFj2;
    QVariant style;
    QDateTime workDate;
    ASSERT_EQ(
        t->selectInto(QStringLiteral("SELECT mtrl_fj2, bd_fj1, bd_fj2, mtrl_mng_style, work_date "
                                     "FROM system_status WHERE id = 1"),
                      {}, {&fj2, &fj1, &bdFj2, &style, &workDate}),
        0);
    EXPECT_EQ(QStringList({fj2, fj1, bdFj2}),
              (QStringList{QStringLiteral("未用"), QStringLiteral("生产批号"),
                           QStringLiteral("生产日期")}));
    EXPECT_FALSE(style.isValid());
    EXPECT_TRUE(workDate.isValid());

    int id = -1;
    QString pswd;
    ASSERT_EQ(
        t->selectInto(QStringLiteral("SELECT op_id, op_pswd FROM operators WHERE op_name = ?"),
                      {QStringLiteral("超级用户")}, {&id, &pswd}),
        0);
    EXPECT_EQ(id, dulo::schema::kAdminId);
    EXPECT_TRUE(pswd.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(gf_password_check(QStringLiteral("K9"), pswd));

    // Keys the writers rely on.
    EXPECT_LT(
        t->execute(QStringLiteral(
            "INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 1, '001'), (1, 2, '001')")),
        0);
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
    const auto exec = [&](const QString& sql, const dulo::db::Values& values = {}) {
        ASSERT_EQ(sqlca->execute(sql, values), 0)
            << qPrintable(sql) << qPrintable(sqlca->sqlErrText());
    };
    const auto count = [&](const QString& sql, const dulo::db::Values& values = {}) {
        qint64 n = -1;
        return sqlca->selectInto(sql, values, {&n}) == 0 ? n : -1;
    };
    struct Case {
        const char* header;
        const char* lines;
        const char* key;
        const char* lineInsert;
    };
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
        for (const char* id : {"0100000001", "0100000002"}) {
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(header, key),
                 {QString::fromLatin1(id)});
            for (int item = 1; item <= 2; ++item) {
                exec(QString::fromLatin1(c.lineInsert), {QString::fromLatin1(id), item});
            }
        }
        exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(header, key),
             {QStringLiteral("0100000001")});
        EXPECT_EQ(sqlca->sqlNRows(), 1) << c.header;
        const QString lines =
            QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(c.lines, key);
        EXPECT_EQ(count(lines, {QStringLiteral("0100000001")}), 0) << c.lines;
        EXPECT_EQ(count(lines, {QStringLiteral("0100000002")}), 2) << c.lines;
    }
    // No other reference is enforced: goods and stores go while rows still name them.
    exec(QStringLiteral("INSERT INTO mtrl_coding (mtrl_id) VALUES ('M1')"));
    exec(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id) VALUES ('M1', '001')"));
    exec(QStringLiteral("DELETE FROM mtrl_coding"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mtrl_store")), 1);
}

TEST(Delivered, NeverReplacesADatabaseOrStoresAnEmptyPassword) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral(""), &error));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    ASSERT_TRUE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral("A1"), &error));
    const QString db = dir.filePath(QStringLiteral("dulo.db"));
    const qint64 size = QFileInfo(db).size();
    EXPECT_FALSE(dulo::schema::createDeliveredDatabase(dir.path(), QStringLiteral("B2"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(db).size(), size);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"dulo.db"});
    QString pswd;
    connectTo(dir.path())->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd});
    EXPECT_TRUE(gf_password_check(QStringLiteral("A1"), pswd));
}

TEST(Install, MakesTheWorkingFolder) {
    QTemporaryDir files;
    QDir(files.path()).mkpath(QStringLiteral("pictures"));
    for (const char* name : {"help.doc", "pictures/back.bmp"}) {
        QFile f(files.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("工作"));
    QString error;
    ASSERT_TRUE(
        dulo::schema::installWorkingFolder(folder, QStringLiteral("7QX2"), files.path(), &error))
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
    const dulo::schema::Settings settings(folder);
    EXPECT_TRUE(QFileInfo::exists(settings.filePath()));
    EXPECT_EQ(settings.appClass(), QStringLiteral("单机版"));
    QString pswd;
    connectTo(folder)->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd});
    EXPECT_TRUE(gf_password_check(QStringLiteral("7QX2"), pswd));

    // A second run changes nothing, whatever it is given.
    EXPECT_FALSE(
        dulo::schema::installWorkingFolder(folder, QStringLiteral("OTHER"), files.path(), &error));
    connectTo(folder)->selectInto(QStringLiteral("SELECT op_pswd FROM operators"), {}, {&pswd});
    EXPECT_TRUE(gf_password_check(QStringLiteral("7QX2"), pswd));
}

// What the sqlite3 tool answers for `sql` on `file`: its output, or why it did not run.
QString sqliteTool(const QString& file, const QString& sql) {
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {file, sql});
    if (!tool.waitForFinished(60000)) {
        return QStringLiteral("sqlite3 did not run: ") + tool.errorString();
    }
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()).trimmed();
}

// A repair or browser tool knows nothing of the program's own collation: the installed
// database, written and rewritten by the program, must still check, query and sort there.
TEST(Install, TheDatabaseChecksAndQueriesInTheSqliteTool) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("w"));
    QString error;
    ASSERT_TRUE(
        dulo::schema::installWorkingFolder(folder, QStringLiteral("7QX2"), QString(), &error))
        << qPrintable(error);
    const QString file = QDir(folder).filePath(QStringLiteral("dulo.db"));
    EXPECT_EQ(sqliteTool(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    {
        auto t = connectTo(folder);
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
    EXPECT_EQ(sqliteTool(file, QStringLiteral("SELECT sc_id, sc_name FROM store_coding "
                                              "ORDER BY sc_id")),
              QStringLiteral("001|总库\n003|成品库"));
    EXPECT_EQ(sqliteTool(file, QStringLiteral("SELECT emp_name FROM employee_coding "
                                              "WHERE emp_id = '002'")),
              QStringLiteral("阿强"));
}

TEST(Install, SettingsHaveDefaultsAndReadTheIniFile) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    using dulo::schema::Settings;
    const Settings none(dir.path());
    EXPECT_EQ(none.userName(), QStringLiteral(""));
    EXPECT_EQ(none.appClass(), QStringLiteral("单机版"));
    EXPECT_EQ(none.runtimeFolders(), Settings::defaultRuntimeFolders());
    // The defaults name folders this installation really has, so a start-up passes its test.
    for (const QString& folder : none.runtimeFolders()) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << qPrintable(folder);
    }

    ASSERT_TRUE(Settings::writeDefaults(dir.path()));
    EXPECT_EQ(Settings(dir.path()).appClass(), QStringLiteral("单机版"));
    EXPECT_EQ(dulo::testing::fileMode(path("dulo.ini")), 0600) << "it holds the database password";
    {
        QSettings ini(path("dulo.ini"), QSettings::IniFormat);
        ini.setValue("dulo/username", QStringLiteral("北方机械厂"));
        ini.setValue("dulo/appclass", QStringLiteral(""));
        ini.setValue("dulo/dbpassword", QStringLiteral("S3cret"));
        ini.setValue("dulo/runtime_url", QStringLiteral("http://example.invalid/runtime"));
        ini.setValue("dulo/runtime_folder2", path("missing"));
    }
    const Settings set(dir.path());
    EXPECT_EQ(set.userName(), QStringLiteral("北方机械厂"));
    EXPECT_EQ(set.appClass(), QStringLiteral("单机版"));  // empty counts as none
    EXPECT_EQ(set.databasePassword(), QStringLiteral("S3cret"));
    EXPECT_EQ(set.runtimeDownloadUrl(), QStringLiteral("http://example.invalid/runtime"));
    EXPECT_EQ(set.runtimeFolders().value(1), path("missing"));
    EXPECT_EQ(set.runtimeFolders().value(0), Settings::defaultRuntimeFolders().value(0));
}

TEST(Install, EngineAndServerSettings) {
    using dulo::schema::Settings;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("dulo.ini"));
    const Settings none(dir.path());
    EXPECT_EQ(none.engine(), Settings::Engine::Embedded);
    EXPECT_EQ(none.server().port, 5432);
    EXPECT_EQ(none.server().database, QStringLiteral("dulo"));
    EXPECT_EQ(none.server().host, QStringLiteral(""));

    // What the engine key says, and what a port key that is no port gives (0: refused at connect).
    const struct {
        const char* engine;
        const char* port;
        Settings::Engine expected;
        int expectedPort;
    } cases[] = {
        {"server", "5433", Settings::Engine::Server, 5433},
        {" Server ", "", Settings::Engine::Server, 5432},
        {"embedded", "70000", Settings::Engine::Embedded, 0},
        {"", "x1", Settings::Engine::Embedded, 0},
        {"sqlite", "0", Settings::Engine::Embedded, 0},
    };
    for (const auto& c : cases) {
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("dulo/engine", QString::fromUtf8(c.engine));
            s.setValue("dulo/server_port", QString::fromUtf8(c.port));
        }
        const Settings set(dir.path());
        EXPECT_EQ(set.engine(), c.expected) << c.engine;
        EXPECT_EQ(set.server().port, c.expectedPort) << c.port;
    }

    // The network installer's writer keeps the other keys and the password stays the database
    // password that the embedded edition uses too.
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("dulo/username", QStringLiteral("北方机械厂"));
    }
    ASSERT_TRUE(Settings::writeServer(dir.path(),
                                      {QStringLiteral("db.example"), 6543, QStringLiteral("stock"),
                                       QStringLiteral("clerk"), QStringLiteral("p;w}d")}));
    const Settings set(dir.path());
    EXPECT_EQ(set.engine(), Settings::Engine::Server);
    const dulo::schema::ServerSettings server = set.server();
    EXPECT_EQ(server.host, QStringLiteral("db.example"));
    EXPECT_EQ(server.port, 6543);
    EXPECT_EQ(server.database, QStringLiteral("stock"));
    EXPECT_EQ(server.user, QStringLiteral("clerk"));
    EXPECT_EQ(server.password, QStringLiteral("p;w}d"));
    EXPECT_EQ(set.databasePassword(), QStringLiteral("p;w}d"));
    EXPECT_EQ(set.userName(), QStringLiteral("北方机械厂"));
    EXPECT_EQ(dulo::testing::fileMode(ini), 0600);
}

TEST(Install, RefusesPasswordsThatCannotBeTyped) {
    QTemporaryDir root;
    QString error;
    for (const QString& password : {QStringLiteral(""), QStringLiteral("abc1")}) {
        EXPECT_FALSE(
            dulo::schema::installWorkingFolder(root.filePath("w"), password, QString(), &error))
            << qPrintable(password);
        EXPECT_FALSE(QFileInfo::exists(root.filePath("w/dulo.db")));
    }
}

TEST(Install, GeneratesCapitalsAndDigits) {
    const QString a = dulo::schema::generatePassword();
    const QString b = dulo::schema::generatePassword(12);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{8}$")).match(a).hasMatch())
        << qPrintable(a);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{12}$")).match(b).hasMatch())
        << qPrintable(b);
    EXPECT_NE(a, b.left(8));
    EXPECT_TRUE(dulo::schema::passwordProblem(a).isEmpty());
}

}  // namespace
