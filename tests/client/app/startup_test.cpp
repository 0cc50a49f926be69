// Start-up of the application object: the runtime folders, the connection and the close, and
// the connection service that configures `sqlca`.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include "client/app/application.h"
#include "client/app/n_connectservice.h"
#include "client/app/w_flash.h"
#include "client/app/w_main_window.h"
#include "client/app/w_user_login.h"
#include "client/schema/delivered.h"
#include "runtime/db/databasefiles.h"
#include "runtime/ui/testing/driver.h"
#include "tests/client/app/shell_fixture.h"
#include "tests/runtime/db/server_fixture.h"

namespace dulo::client::testing {
namespace {

using ui::testing::Driver;

using SplashWatch = BoxWatch<w_flash>;

// Each test runs with a fresh temporary folder as the current folder. The tests write dulo.ini and
// dulo.db into folder_ by absolute path and expect the application to find them there, which holds
// only while folder_ is current.
class StartUpTest : public ::testing::Test {
  protected:
    // The former folder is saved before switching so that TearDown can go back to it.
    void SetUp() override {
        former_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
    }
    // Goes back before folder_ is destroyed, because QTemporaryDir removes its folder on
    // destruction. Without this, later code in the process would stand in a folder that no longer
    // exists.
    void TearDown() override { QDir::setCurrent(former_); }
    // Builds absolute names inside the temporary folder. The expected box texts embed these same
    // names, so they match only while the folder is the one the application reads.
    QString path(const QString& name) const { return folder_.filePath(name); }
    // The url parameter has a default, and a caller can pass an empty QString to write an empty
    // runtime_url. The second runtime case does this, and its expected text then has no download
    // sentence.
    void writeSettings(const QString& folder1, const QString& folder2,
                       const QString& url = QStringLiteral("http://download.example/rt8")) {
        // With IniFormat, a key such as "dulo/runtime_folder1" is stored as runtime_folder1 under
        // the [dulo] section. QSettings writes the file to disk when ini is destroyed at the end
        // of this method, so the file exists before any Application opens.
        QSettings ini(path(QStringLiteral("dulo.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("dulo/runtime_folder1"), folder1);
        ini.setValue(QStringLiteral("dulo/runtime_folder2"), folder2);
        ini.setValue(QStringLiteral("dulo/runtime_url"), url);
    }
    // The runtime warning's lines after its first: the folders that are not on this machine,
    // each with its setting, and what to do.
    QString missingRuntime(const QStringList& folders) const {
        // Builds the part of the runtime warning that follows its first sentence: a heading, then
        // one line per missing folder, then advice. For example, one entry yields "\n" + heading +
        // "\n" + that folder line + "\n" + advice.
        QString lines = QStringLiteral("\n本机上没有它的文件夹:");
        for (const QString& line : folders) {
            // Each entry carries a %1 where the settings file name goes. It is filled with the
            // native-separator form of this folder's dulo.ini, as the application is expected to
            // print it.
            lines += u'\n' + line.arg(QDir::toNativeSeparators(path(QStringLiteral("dulo.ini"))));
        }
        return lines + QStringLiteral(
                           "\n请安装它;如果这个设置是从别的电脑上抄来的,请把它改成"
                           "本机上的文件夹,或者删去这一行(使用默认的文件夹),然后"
                           "重新启动程序。");
    }

    // Starts the network edition with the driver manager's configuration in `drivers` (the
    // driver manager reads where it is once a process: such a test runs alone, as ctest runs
    // each); both boxes are answered.
    void openWithDrivers(Application& application, SplashWatch& d, const QString& drivers) {
        // The runtime folder must exist, and both runtime settings must point at it, so that the
        // start gets past the runtime check and reaches the driver check these tests are about.
        const QString runtime = path(QStringLiteral("rt"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        writeSettings(runtime, runtime);
        ASSERT_TRUE(client::Settings::writeServer(
            folder_.path(), {QStringLiteral("127.0.0.1"), 1, QStringLiteral("dulo"),
                             QStringLiteral("clerk"), QStringLiteral("pw")}));
        // qgetenv returns a null QByteArray when the variable is unset. That lets the restore
        // below tell "absent" apart from "set to empty".
        const QByteArray former = qgetenv("ODBCSYSINI");
        qputenv("ODBCSYSINI", QFile::encodeName(drivers));
        // Two answers are queued: one for the connection box and one for the closing warning. The
        // callers assert exactly two boxes.
        d.answerBoxes({1, 1});
        application.open();
        // An absent variable is unset again rather than set to an empty value, so the rest of the
        // process sees the environment it started with.
        if (former.isNull()) {
            qunsetenv("ODBCSYSINI");
        } else {
            qputenv("ODBCSYSINI", former);
        }
    }

    // Created when the fixture is constructed, before SetUp. Removed when the fixture is
    // destroyed, after TearDown has left it.
    QTemporaryDir folder_;
    QString former_;
};

// For each case, the test prepares the folder, opens an Application and then checks several
// things. These are the box titles in order, whether the splash was up at each box, the last box's
// text, the halt, that no window is left, that the connection is closed, and that dulo.db is
// byte-for-byte as before.
TEST_F(StartUpTest, FailuresShowTheirBoxesInOrderAndEndTheProgram) {
    const QString runtime = path(QStringLiteral("rt"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QStringList titles;
        QString lastText;
        // Has one entry per box, in order: true when a w_flash window was visible while that box
        // was shown.
        std::vector<bool> splashUp;
    };
    // The first two cases fail the runtime check, so they show a single warning while the splash
    // is not yet up. The last three get past it and fail at the database. They show the connection
    // box and then the closing warning, both over the visible splash.
    const Case cases[] = {
        {"one runtime folder missing",
         [&] { writeSettings(runtime, path(QStringLiteral("pb8dll"))); },
         {QStringLiteral("警告")},
         QStringLiteral("本系统需要<Norvale软件运行组件V8.0>,如果您没有安装,请到下列网址下载安装:\n"
                        "http://download.example/rt8") +
             missingRuntime({path(QStringLiteral("pb8dll")) +
                             QStringLiteral("(设置文件 %1 中[dulo]节的 runtime_folder2)")}),
         {false}},
        {"both runtime folders of another machine, and no download address",
         [&] {
             // Both folders are missing and the url is empty. Both lines appear in the order
             // runtime_folder1 then runtime_folder2, and the first sentence ends without a
             // download address.
             writeSettings(QStringLiteral("/opt/elsewhere/sqldrivers"),
                           QStringLiteral("/opt/elsewhere/platforms"), QString());
         },
         {QStringLiteral("警告")},
         QStringLiteral("本系统需要<Norvale软件运行组件V8.0>。") +
             missingRuntime({QStringLiteral("/opt/elsewhere/sqldrivers(设置文件 %1 中[dulo]节的 "
                                            "runtime_folder1)"),
                             QStringLiteral("/opt/elsewhere/platforms(设置文件 %1 中[dulo]节的 "
                                            "runtime_folder2)")}),
         {false}},
        {"no database",
         [&] { writeSettings(runtime, runtime); },
         {QStringLiteral("Cannot Connect to Database"), QStringLiteral("警告")},
         QStringLiteral("数据库加载失败，系统无法运行!"),
         {true, true}},
        {"a database without the system's tables",
         [&] {
             // The runtime folders exist, so the start reaches the database, which is a valid file
             // holding only an unrelated notes table.
             writeSettings(runtime, runtime);
             QString error;
             ASSERT_EQ(
                 db::createDatabaseFile(
                     path(QStringLiteral("dulo.db")),
                     QStringLiteral("CREATE TABLE notes (id integer PRIMARY KEY);"), {}, &error),
                 0)
                 << error.toStdString();
         },
         {QStringLiteral("Cannot Connect to Database"), QStringLiteral("警告")},
         QStringLiteral("数据库加载失败，系统无法运行!"),
         {true, true}},
        {"the system's database without one of its tables",
         [&] {
             // The delivered database is made complete, and then one table is dropped through a
             // separate connection. The start therefore meets the system's own file with a single
             // table missing.
             writeSettings(runtime, runtime);
             QString error;
             ASSERT_TRUE(
                 schema::createDeliveredDatabase(folder_.path(), QStringLiteral("A1"), &error))
                 << error.toStdString();
             db::Transaction t;
             // This uses the same embedded connect-string form that the connection service writes,
             // as checked in ConnectionServiceWritesTheValuesAgain.
             t.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD='"));
             t.setWorkingFolder(folder_.path());
             ASSERT_EQ(t.connect(), 0) << t.sqlErrText().toStdString();
             ASSERT_EQ(t.execute(QStringLiteral("DROP TABLE curr_online_op")), 0);
             // Disconnects before the application opens, so that only the application holds the
             // file during the case.
             ASSERT_EQ(t.disconnect(), 0);
         },
         {QStringLiteral("Cannot Connect to Database"), QStringLiteral("警告")},
         QStringLiteral("数据库加载失败，系统无法运行!"),
         {true, true}},
    };
    // Each case starts without dulo.db, so a file made by an earlier case cannot turn a "no
    // database" case into something else.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path(QStringLiteral("dulo.db")));
        c.prepare();
        // Snapshots the file's bytes, or an empty array when there is none. The final comparison
        // then shows whether the failed start changed an existing file or wrote one with content.
        const QByteArray dbBefore = [&] {
            QFile f(path(QStringLiteral("dulo.db")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        Application application;
        SplashWatch d;
        // One answer is queued per expected box, so the number of boxes the driver can dismiss
        // matches what the case predicts.
        for (qsizetype i = 0; i < c.titles.size(); ++i) {
            d.answerBoxes({1});
        }
        application.open();
        QStringList titles;
        for (const auto& box : d.boxes()) {
            titles << box.title;
        }
        EXPECT_EQ(titles, c.titles);
        // d.up is filled by BoxWatch, one entry per box, as each box is shown.
        EXPECT_EQ(d.up, c.splashUp);
        // Asserted before back(), because back() on an empty vector is undefined.
        ASSERT_FALSE(d.boxes().empty());
        EXPECT_EQ(d.boxes().back().text, c.lastText);
        // In the two-box cases, the first box carries the database engine's own message, which
        // must not be empty.
        if (c.titles.size() == 2) {
            EXPECT_FALSE(d.boxes().front().text.isEmpty()) << "the database's own text";
        }
        // halted() reports the failed start. RunTest checks that a cancelled login leaves it
        // false.
        EXPECT_TRUE(application.halted());
        EXPECT_TRUE(ui::openWindows().empty()) << "neither the splash nor the frame stays";
        EXPECT_FALSE(application.sqlca.isConnected());
        QFile f(path(QStringLiteral("dulo.db")));
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), dbBefore)
            << "no database file is made or changed";
    }
}

// Each way the client can fail to reach its database says in Chinese what happened and what
// to do, the database's own text after it where there is one.
TEST_F(StartUpTest, EachFailureOfTheDatabaseSaysWhatHappenedAndWhatToDo) {
    // The runtime folder is made once. Each iteration rewrites the settings pointing at it, so
    // every case gets past the runtime check.
    const QString runtime = path(QStringLiteral("rt"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The native-separator form of the settings path, as the expected messages print it.
    const QString ini = QDir::toNativeSeparators(path(QStringLiteral("dulo.ini")));
    const QString file = path(QStringLiteral("dulo.db"));
    // Adds server-edition keys to the dulo.ini already written in the loop. The port is passed as
    // text so that a non-numeric value such as "54x2" can reach the application.
    const auto server = [&](const char* host, const char* port) {
        QSettings s(path(QStringLiteral("dulo.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("dulo/engine"), QStringLiteral("server"));
        s.setValue(QStringLiteral("dulo/server_host"), QString::fromLatin1(host));
        s.setValue(QStringLiteral("dulo/server_port"), QString::fromLatin1(port));
        s.setValue(QStringLiteral("dulo/server_user"), QStringLiteral("clerk"));
    };
    const QString notConnected = QStringLiteral("Cannot Connect to Database");
    // Declared outside the cases so that its connection outlives the prepare lambda and keeps its
    // lock while the application opens. It is closed at the end of each iteration.
    db::Transaction other;  // the other client of the busy case
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString title;
        QString sentence;  // the box's text begins with it
        bool engineText;   // the database's own text follows on the next line
    };
    // The first two cases are rejected from the settings alone, so no engine text follows. The
    // busy case's box has an empty title and comes after the login, not at the connection.
    const Case cases[] = {
        {"the settings name no server", [&] { server("", "5432"); }, notConnected,
         QStringLiteral("设置文件 %1 中[dulo]节的 server_host (数据库服务器的地址)没有填写。"
                        "请改正后重新启动程序。")
             .arg(ini),
         false},
        {"the server's port is no number", [&] { server("127.0.0.1", "54x2"); }, notConnected,
         QStringLiteral("设置文件 %1 中[dulo]节的 server_port 的值“54x2”不是端口号(1-65535)。")
             .arg(ini),
         false},
        {"no server answers there", [&] { server("127.0.0.1", "1"); }, notConnected,
         QStringLiteral("无法连接数据库服务器 127.0.0.1:1 上的数据库 dulo。请检查服务器地址和端口"),
         true},
        {"a database file of another program",
         [&] {
             QString error;
             ASSERT_EQ(db::createDatabaseFile(
                           file, QStringLiteral("CREATE TABLE notes (id integer PRIMARY KEY);"), {},
                           &error),
                       0)
                 << error.toStdString();
         },
         notConnected, QStringLiteral("文件 %1 不是本系统的数据库(缺少数据表 ").arg(file), false},
        {"no database file", [] {}, notConnected,
         QStringLiteral("找不到数据库文件 %1。请在存放数据库的工作文件夹中启动程序").arg(file),
         true},
        {"a database file that cannot be opened",
         [&] {
             // The file exists and is writable, but its 4096 bytes of 'x' are not a database
             // header.
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         notConnected,
         QStringLiteral("无法打开数据库文件 %1:它不是数据库、已经损坏,或者不能读写。").arg(file),
         true},
        {"another client keeps the database busy at the login",
         [&] {
             QString error;
             ASSERT_TRUE(
                 schema::createDeliveredDatabase(folder_.path(), QStringLiteral("A1"), &error))
                 << error.toStdString();
             // The other client opens the delivered database and turns off autocommit. Its no-op
             // UPDATE then leaves a transaction open that holds a write lock until disconnect, so
             // the application's work at login has to wait on it.
             other.setDbParm(QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD='"));
             other.setWorkingFolder(folder_.path());
             ASSERT_EQ(other.connect(), 0) << other.sqlErrText().toStdString();
             other.setAutoCommit(false);
             ASSERT_EQ(other.execute(QStringLiteral("UPDATE system_status SET id = id")), 0);
         },
         QString(),
         QStringLiteral("数据库正忙:另一个客户端正在处理数据,这一步没有完成。请稍候片刻再试一次。"),
         true},
    };
    // Removes both files first, so server settings or a database left by one case cannot leak into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path(QStringLiteral("dulo.ini")));
        QFile::remove(file);
        writeSettings(runtime, runtime);
        c.prepare();
        Application application;
        // Bounds how long the application waits on the other client's lock in the busy case.
        application.sqlca.setBusyTimeout(300);
        Driver d;
        // A connection failure shows its own box and then the closing warning, so two answers are
        // needed. In the busy case the login window is driven instead. OK runs into the lock and
        // shows the one box, and cancel then ends the run.
        if (c.title == notConnected) {
            d.answerBoxes({1, 1});  // and "数据库加载失败，系统无法运行!"
        } else {
            d.answerBoxes({1});
            d.onResponse<w_user_login>([&](w_user_login& w) {
                d.choose(w.ddlb_1, QStringLiteral("超级用户"));
                d.type(w.sle_2, QStringLiteral("A1"));
                d.click(w.cb_ok);
                d.click(w.cb_cancel);
            });
        }
        application.open();
        ASSERT_FALSE(d.boxes().empty());
        // Only the first box is checked, since it is the one that explains the failure.
        const ui::testing::ShownBox& box = d.boxes().front();
        EXPECT_EQ(box.title, c.title);
        EXPECT_TRUE(box.text.startsWith(c.sentence)) << box.text.toStdString();
        // section(u'\n', 1) returns everything from the second line on, so "A\nB\nC" gives "B\nC"
        // and a one-line text gives an empty string. engineText therefore means "the box has more
        // than one line".
        const QString rest = box.text.section(u'\n', 1);
        EXPECT_EQ(!rest.isEmpty(), c.engineText) << box.text.toStdString();
        // Releases the lock and the application's connection before the next iteration removes the
        // file and reuses other.
        if (other.isConnected()) {
            ASSERT_EQ(other.disconnect(), 0);
        }
        if (application.sqlca.isConnected()) {
            application.sqlca.disconnect();
        }
    }
}

// A working disk without room: the start says that the disk is full and what to do, not that the
// database may be damaged. The process may write no file beyond a few bytes, as a full disk
// lets none grow.
TEST_F(StartUpTest, AFullDiskAtTheStartIsToldAsAFullDisk) {
    const QString runtime = path(QStringLiteral("rt"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    writeSettings(runtime, runtime);
    QString error;
    ASSERT_TRUE(schema::createDeliveredDatabase(folder_.path(), QStringLiteral("A1"), &error))
        << error.toStdString();
    // The current file-size limit is saved so it can be restored once the start has run.
    rlimit former{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
    // By default, exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process. Ignoring it makes
    // the growing write fail with an error instead, which is what a full disk looks like to the
    // application.
    const auto formerSignal = std::signal(SIGXFSZ, SIG_IGN);  // a refused write, not an end
    rlimit full = former;
    // With a 512-byte limit, any write that would grow a file past 512 bytes fails, while the
    // existing database can still be read.
    full.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    Application application;
    SplashWatch d;
    d.answerBoxes({1, 1});
    // Restored before any assertion, so an ASSERT that returns early cannot leave the rest of the
    // process with the small limit or the ignored signal.
    application.open();
    ::setrlimit(RLIMIT_FSIZE, &former);
    std::signal(SIGXFSZ, formerSignal);
    ASSERT_EQ(d.boxes().size(), 2u);
    // Exactly two lines are expected: the full-disk advice naming dulo.db, then the database's own
    // words after their label.
    const QStringList said = d.boxes().front().text.split(u'\n');
    ASSERT_EQ(said.size(), 2) << qPrintable(d.boxes().front().text);
    EXPECT_EQ(said[0], QStringLiteral("磁盘已满,写不下 %1。请在这个磁盘上腾出空间(删除或移走不用的"
                                      "文件)后再做一次。")
                           .arg(path(QStringLiteral("dulo.db"))));
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("数据库的原话:"))) << qPrintable(said[1]);
    EXPECT_TRUE(application.halted());
}

// A machine without the server's ODBC driver is told so, with the package that brings it, and
// not sent to look for the server. (The driver manager reads where its configuration is once a
// process: this test runs alone, as ctest runs each.)
TEST_F(StartUpTest, AMissingServerDriverIsNamedNotTheServer) {
    // The folder stays empty, so no odbcinst.ini exists there and the driver manager finds no
    // driver registered.
    QTemporaryDir noDrivers;  // a driver manager configuration that registers no driver
    Application application;
    SplashWatch d;
    openWithDrivers(application, d, noDrivers.path());
    // The first box names the missing driver instead of blaming the server. The second is the
    // fixed closing warning that every failed database start ends with.
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].title, QStringLiteral("Cannot Connect to Database"));
    EXPECT_EQ(d.boxes()[0].text,
              QStringLiteral("本机没有安装数据库服务器的 ODBC 驱动程序“PostgreSQL Unicode”(Debian "
                             "软件包 odbc-postgresql),无法连接数据库服务器。请管理员安装它后再启动"
                             "程序。"));
    EXPECT_EQ(d.boxes()[1].text, QStringLiteral("数据库加载失败，系统无法运行!"));
    EXPECT_TRUE(application.halted());
}

// A driver that is registered but whose library file is gone (a package removed by hand, a
// configuration copied from another machine) is named with that file, not told as the server.
TEST_F(StartUpTest, AServerDriverWhoseFileIsGoneIsNamedWithItsFile) {
    // Only the path is built. The driver library is never created, so the registration points at a
    // file that does not exist.
    QTemporaryDir drivers;  // a driver manager configuration whose driver file is not there
    const QString gone = drivers.filePath(QStringLiteral("psqlodbcw.so"));
    {
        QFile ini(drivers.filePath(QStringLiteral("odbcinst.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // A single driver section, whose name matches the one the expected text quotes and whose
        // Driver= entry is the missing file.
        ini.write(QStringLiteral("[PostgreSQL Unicode]\nDescription=PostgreSQL\nDriver=%1\n")
                      .arg(gone)
                      .toUtf8());
    }
    Application application;
    SplashWatch d;
    openWithDrivers(application, d, drivers.path());
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(
        d.boxes()[0].text,
        QStringLiteral("本机登记了数据库服务器的 ODBC 驱动程序“PostgreSQL Unicode”,但它的文件 "
                       "%1 不在了(Debian 软件包 odbc-postgresql),无法连接数据库服务器。"
                       "请管理员安装它后再启动程序。")
            .arg(gone));
    EXPECT_TRUE(application.halted());
}

// Gets a connected Application in a folder holding the delivered database from ShellFixture.
class RunTest : public ShellFixture {};

TEST_F(RunTest, CancelledLoginEndsTheProgramAndDisconnectsWithoutABox) {
    // ShellFixture::SetUp already connected through the connection service. Disconnecting first
    // lets the check inside the login show that run() connects on its own.
    sqlca().disconnect();  // the start-up connects by itself
    Driver d;
    d.onResponse<w_user_login>([&](w_user_login& w) {
        // By the time the login is shown, the splash has been closed.
        EXPECT_EQ(ui::findWindow<w_flash>(), nullptr) << "the frame closes the splash first";
        EXPECT_TRUE(sqlca().isConnected());
        d.click(w.cb_cancel);
    });
    // A cancelled login is a normal end: run() returns 0, shows no box, and does not mark the
    // application halted.
    EXPECT_EQ(a().run(), 0);
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_FALSE(a().halted());
    EXPECT_TRUE(ui::openWindows().empty());
    EXPECT_FALSE(sqlca().isConnected()) << "the application's close disconnects";
    // No dulo.dat is written when no one logged in.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("dulo.dat"))));
    // Reconnects only to look inside. An empty curr_online_op shows the cancelled login left no
    // online row. TearDown disconnects again.
    ASSERT_EQ(n_connectservice(a()).of_connectdb(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM curr_online_op")).toLongLong(), 0);
}

// The network edition: the settings name the server, the connection service reaches it, and a
// server that cannot be reached ends the program as a missing database does, without the
// password in any box.
TEST_F(StartUpTest, TheNetworkEditionConnectsToTheServerOfTheSettings) {
    const QString runtime = path(QStringLiteral("rt"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    writeSettings(runtime, runtime);
    // The password holds a semicolon and a closing brace, which are connect-string syntax, and a
    // recognizable part. The test checks that the part appears in no box and that the whole
    // reaches PWD unchanged.
    const QString password = QStringLiteral("pw;S3cret}");
    // Nothing is expected to answer on port 1 of the local machine, so the connection fails
    // without a real server.
    ASSERT_TRUE(client::Settings::writeServer(
        folder_.path(), {QStringLiteral("127.0.0.1"), 1, QStringLiteral("dulo"),
                         QStringLiteral("clerk"), password}));
    {
        // Each block has its own Application and driver, so every start begins from fresh objects.
        Application application;
        SplashWatch d;
        d.answerBoxes({1, 1});
        application.open();
        QStringList titles;
        for (const auto& box : d.boxes()) {
            titles << box.title;
            EXPECT_FALSE(box.text.contains(QStringLiteral("S3cret"))) << qPrintable(box.text);
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Cannot Connect to Database"),
                                       QStringLiteral("警告")}));
        EXPECT_TRUE(application.halted());
        EXPECT_FALSE(application.sqlca.isConnected());
        // The server edition must not create an embedded database file when its server cannot be
        // reached.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("dulo.db"))));
        // The connect string is parsed back into keys. The values match the settings and there is
        // no DSN key.
        const auto values = db::connectStringValues(application.sqlca.dbParm());
        EXPECT_EQ(values.value(QStringLiteral("SERVER")), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(values.value(QStringLiteral("PORT")), QStringLiteral("1"));
        EXPECT_EQ(values.value(QStringLiteral("UID")), QStringLiteral("clerk"));
        EXPECT_EQ(values.value(QStringLiteral("PWD")), password);
        EXPECT_FALSE(values.contains(QStringLiteral("DSN")));
    }

    // The remaining blocks need a reachable test server. Without one, the test ends here as
    // skipped, with the offline checks above already done.
    const auto server = db::testing::testServer();
    if (!server) {
        GTEST_SKIP() << "no test server (DULO_TEST_PGHOST) for the connection itself";
    }
    {
        // A database of another program on the server is told as such, not as out of reach.
        const db::testing::ScratchDatabase foreign(*server, "dulo_foreign_");
        // Connects to the server's postgres database to create the foreign one. A database cannot
        // be created from inside itself.
        auto admin = db::testing::serverTransaction(*server, QStringLiteral("postgres"));
        ASSERT_EQ(admin->connect(), 0) << qPrintable(admin->sqlErrText());
        ASSERT_EQ(admin->execute(QStringLiteral("CREATE DATABASE ") + foreign.name()), 0)
            << qPrintable(admin->sqlErrText());
        ASSERT_EQ(admin->disconnect(), 0);
        // Gives the new database one unrelated table, so it exists and accepts the login but lacks
        // the system's tables.
        auto other = db::testing::serverTransaction(*server, foreign.name());
        ASSERT_EQ(other->connect(), 0) << qPrintable(other->sqlErrText());
        ASSERT_EQ(other->execute(QStringLiteral("CREATE TABLE notes (id integer PRIMARY KEY)")), 0)
            << qPrintable(other->sqlErrText());
        ASSERT_EQ(other->disconnect(), 0);
        ASSERT_TRUE(client::Settings::writeServer(
            folder_.path(),
            {server->host, server->port, foreign.name(), server->user, server->password}));
        Application application;
        SplashWatch d;
        d.answerBoxes({1, 1});
        application.open();
        ASSERT_FALSE(d.boxes().empty());
        const QString said = d.boxes().front().text;
        EXPECT_TRUE(said.startsWith(
            QStringLiteral("数据库服务器 %1 上的数据库 %2 不是本系统的数据库(缺少数据表 ")
                .arg(server->host, foreign.name())))
            << qPrintable(said);
        EXPECT_TRUE(application.halted());
    }
    {
        // A server without the database of the settings says so first, then which setting names
        // it and how the database is made; its own words under their label.
        ASSERT_TRUE(client::Settings::writeServer(
            folder_.path(), {server->host, server->port, QStringLiteral("dulo_absent"),
                             server->user, server->password}));
        Application application;
        SplashWatch d;
        d.answerBoxes({1, 1});
        application.open();
        ASSERT_EQ(d.boxes().size(), 2u);
        EXPECT_EQ(d.boxes().front().title, QStringLiteral("Cannot Connect to Database"));
        const QStringList said = d.boxes().front().text.split(u'\n');
        ASSERT_EQ(said.size(), 2) << qPrintable(d.boxes().front().text);
        EXPECT_EQ(said[0],
                  QStringLiteral("数据库服务器 %1:%2 上没有名为 dulo_absent 的数据库。请改正设置"
                                 "文件 %3 中[dulo]节的 server_database(数据库名)后重新启动程序;"
                                 "数据库还没有建立时,请用 setup 安装网络版客户端来建立它,或请"
                                 "服务器的管理员建立它。")
                      .arg(server->host)
                      .arg(server->port)
                      .arg(QDir::toNativeSeparators(path(QStringLiteral("dulo.ini")))));
        EXPECT_TRUE(said[1].startsWith(QStringLiteral("数据库的原话:"))) << qPrintable(said[1]);
        EXPECT_TRUE(application.halted());
    }
    {
        // A server that refuses the user or the password is told so, with the settings that
        // hold them; its own words under their label. The same twice: nothing was changed.
        ASSERT_TRUE(client::Settings::writeServer(
            folder_.path(), {server->host, server->port, QStringLiteral("dulo_refused"),
                             server->user, server->password + QStringLiteral("x")}));
        // Runs the failing start twice and expects identical text. The first refused attempt must
        // leave nothing, such as rewritten settings, that changes the second.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            Application application;
            SplashWatch d;
            d.answerBoxes({1, 1});
            application.open();
            ASSERT_EQ(d.boxes().size(), 2u);
            const QStringList said = d.boxes().front().text.split(u'\n');
            ASSERT_EQ(said.size(), 2) << qPrintable(d.boxes().front().text);
            EXPECT_EQ(
                said[0],
                QStringLiteral("数据库服务器 %1:%2 拒绝了用户“%3”登录数据库 dulo_refused:"
                               "用户名或密码不对,或者服务器不许这个用户登录。请改正设置文件 "
                               "%4 中[dulo]节的 server_user(用户名)和 dbpassword(密码)后"
                               "重新启动程序。")
                    .arg(server->host)
                    .arg(server->port)
                    .arg(server->user, QDir::toNativeSeparators(path(QStringLiteral("dulo.ini")))));
            EXPECT_TRUE(said[1].startsWith(QStringLiteral("数据库的原话:"))) << qPrintable(said[1]);
            EXPECT_TRUE(application.halted());
        }
    }
    const db::testing::ScratchDatabase scratch(*server, "dulo_start_");
    const client::ServerSettings settings{server->host, server->port, scratch.name(), server->user,
                                          server->password};
    QString error;
    // Builds a complete system database on the server, so that a start against it is expected to
    // succeed.
    ASSERT_TRUE(schema::createServerDatabase(settings, QStringLiteral("K9PW"), &error))
        << qPrintable(error);
    ASSERT_TRUE(client::Settings::writeServer(folder_.path(), settings));
    {
        Application application;
        // Settings are loaded before the service is built, the same order ShellFixture::SetUp
        // uses.
        application.loadSettings();
        n_connectservice service(application);
        EXPECT_EQ(service.of_connectdb(), 0) << qPrintable(application.sqlca.sqlErrText());
        EXPECT_EQ(application.sqlca.engine(), db::EngineKind::Server);
        qint64 kinds = 0;
        EXPECT_EQ(application.sqlca.selectInto(QStringLiteral("SELECT count(*) FROM bill_type"), {},
                                               {&kinds}),
                  0);
        // The database built by createServerDatabase holds 8 bill_type rows. Reading them shows
        // the connection reached that database and not another.
        EXPECT_EQ(kinds, 8);
        EXPECT_EQ(service.of_disconnectdb(), 0);
    }
}

TEST_F(RunTest, ConnectionServiceWritesTheValuesAgain) {
    // The fixture's connection is changed first, so the checks show that constructing the service
    // writes autocommit and dbParm again from the application's values.
    a().databasePassword = QStringLiteral("s3cret");
    sqlca().setAutoCommit(false);
    sqlca().setDbParm(QString());
    n_connectservice service(a());
    EXPECT_TRUE(sqlca().autoCommit());
    if (dulo::testing::onServer()) {
        // The network edition's server from the settings, with the password as it stands.
        const auto values = db::connectStringValues(sqlca().dbParm());
        EXPECT_EQ(values.value(QStringLiteral("DATABASE")), database.serverName());
        EXPECT_EQ(values.value(QStringLiteral("PWD")), QStringLiteral("s3cret"));
    } else {
        // In the embedded edition, the password is written in braces inside the quoted
        // ConnectString.
        EXPECT_EQ(sqlca().dbParm(),
                  QStringLiteral("ConnectString='DSN=dulo;UID=dba;PWD={s3cret}'"));
    }
    EXPECT_EQ(sqlca().userId(), QStringLiteral("dba"));
    EXPECT_EQ(sqlca().dbms(), QStringLiteral("ODBC"));

    struct Case {
        const char* text;
        bool on;
    };
    // Accepted words match regardless of case: YES, On, 1 and true. "2" is false, so the rule is
    // not "any non-zero number". "yes " with a trailing space is false, so the text is not
    // trimmed.
    for (const Case& c :
         {Case{"YES", true}, Case{"On", true}, Case{"1", true}, Case{"true", true},
          Case{"2", false}, Case{"", false}, Case{"off", false}, Case{"yes ", false}}) {
        EXPECT_EQ(n_connectservice::autoCommitFromText(QString::fromLatin1(c.text)), c.on)
            << c.text;
    }
}

// The password setting is a password whatever it holds: it never names another data source or
// user, and the connection reads it back as it stands.
TEST_F(RunTest, TheDatabasePasswordCannotChangeTheConnection) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    sqlca().disconnect();
    // A second, valid database is placed beside the first. If a password could name DSN=other, the
    // connection would reach it, and the file-name check below would show it.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("dulo.db")), path(QStringLiteral("other.db"))));
    // Each password carries connect-string syntax: separators, a closing brace and quote, doubled
    // braces, or a lone quote.
    for (const char* password : {"x;DSN=other", "x}';DSN=other;UID=guest", "{x}}", "'"}) {
        SCOPED_TRACE(password);
        a().databasePassword = QString::fromUtf8(password);
        n_connectservice service(a());
        // The parsed PWD must equal the password exactly, so nothing in it was split off into
        // another key.
        EXPECT_EQ(db::connectStringValues(sqlca().dbParm()).value(QStringLiteral("PWD")),
                  a().databasePassword);
        ASSERT_EQ(service.of_connectdb(), 0) << sqlca().sqlErrText().toStdString();
        EXPECT_EQ(QFileInfo(sqlca().databaseFile()).fileName(), QStringLiteral("dulo.db"));
        ASSERT_EQ(sqlca().disconnect(), 0);
    }
}

// The fixture's connection makes the first disconnect succeed. The second, on an already closed
// connection, must fail with a negative result and show exactly one box.
TEST_F(RunTest, FailedDisconnectShowsTheDatabaseText) {
    n_connectservice service(a());
    EXPECT_EQ(service.of_disconnectdb(), 0);
    // The driver is created after the first disconnect, so the one box it records belongs to the
    // failing call.
    Driver d;
    d.answerBoxes({1});
    EXPECT_LT(service.of_disconnectdb(), 0);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, QStringLiteral("Cannot Disconnect from Database"));
    // The box text is the transaction's own error text, and the check that follows ensures it is
    // not empty.
    EXPECT_EQ(d.boxes()[0].text, sqlca().sqlErrText());
    EXPECT_FALSE(d.boxes()[0].text.isEmpty());
}

}  // namespace
}  // namespace dulo::client::testing
