// The installation program: the standalone run makes a working folder that the client opens and
// logs in to; the network run writes the server's settings privately and never shows or prints
// its password.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <unistd.h>
#include <cstdio>

#include "client/app/application.h"
#include "client/app/n_connectservice.h"
#include "client/app/operators_online.h"
#include "client/app/w_user_login.h"
#include "client/settings/settings.h"
#include "runtime/ui/message.h"
#include "runtime/ui/testing/driver.h"
#include "setup/setupdialog.h"
#include "tests/runtime/db/server_fixture.h"
#include "tests/support/entry.h"
#include "tests/support/files.h"
#include "tests/support/screenshots.h"

namespace dulo::setup {
namespace {

using dulo::testing::entryAt;

using ui::testing::Driver;

// The installation files every dialog copies from, under the source tree; one refusal case passes
// a folder that does not exist in their place.
const QString kFiles = QStringLiteral(DULO_SOURCE_DIR "/client/schema/install-files");
// The files each successful installation must leave in its working folder, checked by name in both
// the standalone and the network runs.
const QStringList kInstalledFiles = {QStringLiteral("help.doc"), QStringLiteral("back.bmp"),
                                     QStringLiteral("flash.bmp"), QStringLiteral("start.wav")};

// The fixture gives each test a temporary root for its folders and puts back, after the test, the
// current directory (which opensAndLogsIn changes) and the DULO_ADMIN_PASSWORD variable (which one
// test sets).
class SetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An assertion in SetUp ends the test before its body runs, so no test makes folders when
        // the temporary root could not be made.
        ASSERT_TRUE(root_.isValid());
        former_ = QDir::currentPath();
        // The variable is kept and removed so that installations make and show their own password
        // unless a test sets one; qgetenv answers a null array when it is unset, which TearDown
        // uses to tell unset from empty.
        adminPassword_ = qgetenv("DULO_ADMIN_PASSWORD");
        qunsetenv("DULO_ADMIN_PASSWORD");
    }
    void TearDown() override {
        QDir::setCurrent(former_);
        // A variable that was unset before is not put back; a value a test left behind is removed
        // again by the next SetUp.
        if (!adminPassword_.isNull()) {
            qputenv("DULO_ADMIN_PASSWORD", adminPassword_);
        }
    }

    // The name may hold several levels, as "shop/dulo", so the installation must make the parent
    // folders as well.
    QString folder(const QString& name) const { return root_.filePath(name); }

    // Fills the dialog as the store keeper does and clicks 安装; answers whether it closed
    // accepted.
    static bool install(Driver& d, SetupDialog& dialog, const QString& folder,
                        const QStringList& server = {},
                        const QString& enterprise = QStringLiteral("北方机械厂")) {
        // The dialog is shown first so that a refusal can be told from a close: after the click,
        // isVisible stays true only while the dialog is still open.
        dialog.show();
        d.type(dialog.sle_folder, folder);
        d.type(dialog.sle_username, enterprise);
        // An empty list leaves the server fields as the dialog fills them; the standalone calls
        // pass none.
        if (!server.isEmpty()) {
            d.type(dialog.sle_host, server.value(0));
            d.type(dialog.em_port, server.value(1));
            d.type(dialog.sle_database, server.value(2));  // in place of the "dulo" there
            d.type(dialog.sle_user, server.value(3));
            d.type(dialog.sle_password, server.value(4));
        }
        d.click(dialog.cb_install);
        // Acceptance needs both the Accepted result and a hidden dialog; a refused installation
        // leaves the dialog open for correction.
        return dialog.result() == QDialog::Accepted && !dialog.isVisible();
    }

    // The client as it starts in its working folder: settings, connection, and the
    // administrator's login with his first password.
    static void opensAndLogsIn(Driver& d, const QString& folder, const QString& appClass,
                               const QString& adminPassword) {
        // The client finds dulo.ini in the current directory, so the working folder is made
        // current; TearDown restores the former one.
        QDir::setCurrent(folder);
        client::Application application;
        application.loadSettings();
        // appClass is what the installation wrote for its edition: the callers pass 单机版 for
        // standalone and 网络版 for network.
        EXPECT_EQ(application.gc_appclass, appClass);
        EXPECT_EQ(application.gc_username, QStringLiteral("北方机械厂"));
        // An assertion, not an expectation, since the login below needs the connection; the
        // database's error text is printed on failure.
        ASSERT_EQ(client::n_connectservice(application).of_connectdb(), 0)
            << application.sqlca.sqlErrText().toStdString();
        // The count of boxes before the login is kept, so that any box the login raises, such as a
        // refusal, shows as a larger count afterwards.
        const size_t boxes = d.boxes().size();
        // The shared message is cleared so that an "ok" found after the click can only come from
        // this login.
        ui::message().clear();
        auto* login = d.open<client::w_user_login>();
        // The administrator's entry is chosen from the list and the password the installation
        // showed is typed.
        d.choose(login->ddlb_1, QStringLiteral("超级用户"));
        d.type(login->sle_2, adminPassword);
        d.click(login->cb_ok);
        EXPECT_EQ(ui::message().stringParm, QStringLiteral("ok"));
        EXPECT_EQ(d.boxes().size(), boxes) << "no refusal";
        // Closed as the frame closes, so that the administrator may log in at the next client.
        EXPECT_EQ(client::logout(application.sqlca, application.gc_opid, application.curr_onlineid),
                  0);
        application.sqlca.disconnect();
    }

    // QSettings answers an empty string for a missing key or a missing file, so a value that was
    // not written fails the comparison instead of stopping the test.
    static QString setting(const QString& folder, const QString& key) {
        return QSettings(folder + QStringLiteral("/dulo.ini"), QSettings::IniFormat)
            .value(QStringLiteral("dulo/") + key)
            .toString();
    }

    // Holds every folder the tests make; it is removed with the fixture.
    QTemporaryDir root_;

  private:
    QString former_;
    QByteArray adminPassword_;
};

// No argument chooses standalone and exactly one lower-case "c" chooses network; an upper-case
// letter, a repeated or empty argument or any other word answers false.
TEST_F(SetupTest, ArgumentsChooseTheEdition) {
    struct Case {
        QStringList arguments;
        bool known;
        Edition edition;
    };
    for (const Case& c : {Case{{}, true, Edition::Standalone}, Case{{"c"}, true, Edition::Network},
                          Case{{"C"}, false, {}}, Case{{"c", "c"}, false, {}},
                          Case{{""}, false, {}}, Case{{"x"}, false, {}}}) {
        // Preset so that nothing uninitialised is read; the edition is compared only when the
        // arguments are known.
        Edition edition = Edition::Standalone;
        EXPECT_EQ(editionFromArguments(c.arguments, &edition), c.known)
            << c.arguments.join(QLatin1Char(',')).toStdString();
        if (c.known) {
            EXPECT_EQ(edition, c.edition) << c.arguments.join(QLatin1Char(',')).toStdString();
        }
    }
}

TEST_F(SetupTest, StandaloneMakesWorkingFoldersTheClientOpensAndLogsInTo) {
    // Two installations one after the other, each with its own first password.
    for (const QString& name : {QStringLiteral("shop/dulo"), QStringLiteral("second")}) {
        // Both rounds run the same assertions, so each failure is tagged with the folder it
        // belongs to.
        SCOPED_TRACE(name.toStdString());
        const QString path = folder(name);
        Driver d;
        d.answerBoxes({1});
        SetupDialog dialog(Edition::Standalone, kFiles);
        ASSERT_TRUE(install(d, dialog, path));
        // Exactly one box: the closing note. An error or a question would add a second.
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, QStringLiteral("提示"));
        // The pattern captures the folder named in the note and an eight-character password of
        // capital letters and digits; the anchors forbid any text after it.
        const QRegularExpressionMatch shown =
            QRegularExpression(
                QStringLiteral("^工作文件夹 (.+) 已建立。\n"
                               "超级用户的初始密码（只显示这一次，请记下）：([A-Z0-9]{8})$"))
                .match(d.boxes()[0].text);
        ASSERT_TRUE(shown.hasMatch()) << d.boxes()[0].text.toStdString();
        EXPECT_EQ(shown.captured(1), path);
        for (const QString& file : kInstalledFiles) {
            EXPECT_TRUE(QFileInfo(path + QLatin1Char('/') + file).isFile()) << file.toStdString();
        }
        EXPECT_TRUE(QFileInfo(path + QStringLiteral("/backup")).isDir());
        // Both the database and the settings must be readable and writable by their owner only.
        EXPECT_EQ(testing::fileMode(path + QStringLiteral("/dulo.db")), 0600);
        EXPECT_EQ(testing::fileMode(path + QStringLiteral("/dulo.ini")), 0600);

        // Each round logs in with the password its own note showed, so the two installations must
        // not share one.
        opensAndLogsIn(d, path, QStringLiteral("单机版"), shown.captured(2));
    }
}

TEST_F(SetupTest, StandaloneTakesThePasswordFromTheEnvironmentAndShowsNone) {
    // With the password in the environment, the note must name the folder and nothing more: the
    // exact comparison fails if a password line follows.
    qputenv("DULO_ADMIN_PASSWORD", "SHOP42");
    Driver d;
    d.answerBoxes({1});
    SetupDialog dialog(Edition::Standalone, kFiles);
    ASSERT_TRUE(install(d, dialog, folder(QStringLiteral("dulo"))));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text,
              QStringLiteral("工作文件夹 %1 已建立。").arg(folder(QStringLiteral("dulo"))));
}

// The output of the program, fd 1 and 2, while `run` runs.
QByteArray outputOf(const std::function<void()>& run) {
    // Both descriptors are pointed at one temporary file while run runs, so the capture holds
    // stdout and stderr interleaved.
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    // Flushing before the swap keeps earlier buffered output out of the capture; flushing after it
    // keeps run's output from reaching the restored descriptors.
    std::fflush(nullptr);
    // Duplicates of the original descriptors let them be restored; they are closed afterwards so
    // that no descriptor is left open.
    const int out = ::dup(1);
    const int err = ::dup(2);
    ::dup2(capture.handle(), 1);
    ::dup2(capture.handle(), 2);
    run();
    std::fflush(nullptr);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    // The file was written through the descriptors, not through QFile, so it is read again from
    // its start.
    capture.seek(0);
    return capture.readAll();
}

TEST_F(SetupTest, AServerThatCannotBeReachedMakesNoFolderAndShowsNoPassword) {
    const QString path = folder(QStringLiteral("client"));
    // The password mixes a semicolon, an equals sign, blanks, quotes and a non-ASCII character;
    // the captured output is searched for it in UTF-8.
    const QString password = QStringLiteral("Pw;=x \"q\" 密");
    Driver d;
    d.answerBoxes({1});
    // Starts true so that a run which never reaches install fails the check below.
    bool accepted = true;
    const QByteArray printed = outputOf([&] {
        SetupDialog dialog(Edition::Network, kFiles);
        // The password field masks what is typed.
        EXPECT_EQ(dialog.sle_password.echoMode(), QLineEdit::Password);
        // Nothing listens on port 1 of this machine.
        accepted = install(d, dialog, path,
                           {QStringLiteral("127.0.0.1"), QStringLiteral("1"),
                            QStringLiteral("dulo"), QStringLiteral("keeper"), password});
    });
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(printed.contains(password.toUtf8())) << printed.toStdString();
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, QStringLiteral("警告"));
    EXPECT_TRUE(d.boxes()[0].text.startsWith(QStringLiteral("安装没有完成：")))
        << d.boxes()[0].text.toStdString();
    EXPECT_FALSE(d.boxes()[0].text.contains(password)) << d.boxes()[0].text.toStdString();
    // A failed connection leaves no working folder behind.
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A machine without the server's ODBC driver: the network installation names the package to
// install, before any server is asked, and makes nothing.
TEST_F(SetupTest, WithoutTheServersOdbcDriverTheNetworkRunNamesItsPackage) {
    // ODBCSYSINI points the ODBC driver manager at this empty directory, so no driver is
    // registered while the dialog runs.
    QTemporaryDir odbc;  // a driver manager configuration that registers no driver
    ASSERT_TRUE(odbc.isValid());
    // The former value is restored right after install, before any assertion can return early and
    // leave it changed for later tests.
    const QByteArray former = qgetenv("ODBCSYSINI");
    qputenv("ODBCSYSINI", QFile::encodeName(odbc.path()));
    const QString path = folder(QStringLiteral("client"));
    Driver d;
    d.answerBoxes({1});
    SetupDialog dialog(Edition::Network, kFiles);
    const bool accepted =
        install(d, dialog, path,
                {QStringLiteral("127.0.0.1"), QStringLiteral("1"), QStringLiteral("dulo"),
                 QStringLiteral("keeper"), QStringLiteral("pw")});
    // An unset variable is unset again instead of being set to an empty value.
    if (former.isNull()) {
        qunsetenv("ODBCSYSINI");
    } else {
        qputenv("ODBCSYSINI", former);
    }
    EXPECT_FALSE(accepted);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, QStringLiteral("警告"));
    // The server address is one where nothing listens, yet the text names only the missing driver,
    // so the driver is looked for before any connection is tried.
    EXPECT_EQ(d.boxes()[0].text,
              QStringLiteral("安装没有完成：本机没有安装数据库服务器的 ODBC 驱动程序“PostgreSQL "
                             "Unicode”(Debian 软件包 odbc-postgresql),无法连接数据库服务器"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The test server (DULO_TEST_PGHOST …) with a database name of this test's own.
class NetworkSetupTest : public SetupTest {
  protected:
    // GTEST_SKIP returns from SetUp and the test body does not run; the scratch database is made
    // only when a test server is found.
    void SetUp() override {
        SetupTest::SetUp();
        const auto found = db::testing::testServer();
        if (!found) {
            GTEST_SKIP() << "no test server (DULO_TEST_PGHOST)";
        }
        server = *found;
        // Each test gets a database whose name begins with "dulo_setup_"; that name is typed into
        // the dialog's database field.
        scratch = std::make_unique<db::testing::ScratchDatabase>(server, "dulo_setup_");
    }

    db::testing::TestServer server;
    std::unique_ptr<db::testing::ScratchDatabase> scratch;
};

// A server that refuses the user or the password: the setup says so and names its two fields to
// correct, the server's own words under their label; no folder is made.
TEST_F(NetworkSetupTest, ARefusedPasswordNamesTheFieldsToCorrect) {
    Driver d;
    d.answerBoxes({1});
    SetupDialog dialog(Edition::Network, kFiles);
    // Only the password is wrong, with an "x" appended; address, port, database and user are those
    // of the test server.
    EXPECT_FALSE(install(d, dialog, folder(QStringLiteral("refused")),
                         {server.host, QString::number(server.port), scratch->name(), server.user,
                          server.password + QStringLiteral("x")}));
    ASSERT_EQ(d.boxes().size(), 1u);
    // The text has exactly two lines: the setup's own sentence and the line with the server's
    // words.
    const QStringList said = d.boxes()[0].text.split(u'\n');
    ASSERT_EQ(said.size(), 2) << d.boxes()[0].text.toStdString();
    // The last arg fills %3 and %4 in one call, so a user name holding "%4" is not substituted
    // again.
    EXPECT_EQ(said[0],
              QStringLiteral("安装没有完成：数据库服务器 %1:%2 拒绝了用户“%3”登录数据库 %4:"
                             "用户名或密码不对,或者服务器不许这个用户登录。请改正“用户名”"
                             "和“密码”两栏后再安装一次。")
                  .arg(server.host)
                  .arg(server.port)
                  .arg(server.user, scratch->name()));
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("数据库的原话:"))) << said[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("refused"))));
}

// The server's address, its database and its user are typed with a blank at one end (the
// first client at their start, the next at their end): the settings hold them without it.
TEST_F(NetworkSetupTest, TheFirstClientMakesTheDatabaseTheNextUsesItAndBothConnect) {
    // Empty until the first client's note shows the password; the second client finds the database
    // already made and logs in with that same password.
    QString adminPassword;
    const struct {
        QString name;
        QString before, after;  // around the names typed
    } clients[] = {{QStringLiteral("first"), QStringLiteral(" "), QString()},
                   {QStringLiteral("second"), QString(), QStringLiteral(" ")}};
    for (const auto& client : clients) {
        const QString& name = client.name;
        const QString& before = client.before;
        const QString& after = client.after;
        SCOPED_TRACE(name.toStdString());
        const QString path = folder(name);
        Driver d;
        d.answerBoxes({1});
        bool accepted = false;
        const QByteArray printed = outputOf([&] {
            SetupDialog dialog(Edition::Network, kFiles);
            accepted = install(
                d, dialog, path,
                {before + server.host + after, QString::number(server.port),
                 before + scratch->name() + after, before + server.user + after, server.password});
        });
        // On refusal the first box's text, if any, is printed to show why.
        ASSERT_TRUE(accepted) << (d.boxes().empty() ? std::string()
                                                    : d.boxes()[0].text.toStdString());
        EXPECT_FALSE(printed.contains(server.password.toUtf8())) << printed.toStdString();
        ASSERT_EQ(d.boxes().size(), 1u);
        const QString text = d.boxes()[0].text;
        EXPECT_FALSE(text.contains(server.password));
        // Only the first client makes the database, so only its note carries the administrator's
        // password.
        if (adminPassword.isEmpty()) {
            const QRegularExpressionMatch shown =
                QRegularExpression(QStringLiteral("^工作文件夹 (.+) 已建立。\n"
                                                  "超级用户的初始密码（只显示这一次，请记下）："
                                                  "([A-Z0-9]{8})$"))
                    .match(text);
            ASSERT_TRUE(shown.hasMatch()) << text.toStdString();
            EXPECT_EQ(shown.captured(1), path);
            adminPassword = shown.captured(2);
        } else {
            EXPECT_EQ(text, QStringLiteral("工作文件夹 %1 已建立。\n"
                                           "数据库服务器上已有本系统的数据库，客户端直接使用它。")
                                .arg(path));
        }

        EXPECT_EQ(testing::fileMode(path + QStringLiteral("/dulo.ini")), 0600);
        // The settings hold the address, database and user without the blanks typed around them,
        // and the password as typed.
        const std::pair<const char*, QString> expected[] = {
            {"engine", QStringLiteral("server")},
            {"server_host", server.host},
            {"server_port", QString::number(server.port)},
            {"server_database", scratch->name()},
            {"server_user", server.user},
            {"dbpassword", server.password},
            {"appclass", QStringLiteral("网络版")},
        };
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(setting(path, QString::fromLatin1(key)), value) << key;
        }
        // A network client keeps no local database file.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/dulo.db")));
        for (const QString& file : kInstalledFiles) {
            EXPECT_TRUE(QFileInfo(path + QLatin1Char('/') + file).isFile()) << file.toStdString();
        }
        // The second client logs in with the password shown to the first, since both use the one
        // database.
        opensAndLogsIn(d, path, QStringLiteral("网络版"), adminPassword);
    }
}

// The server's database is made, then the folder fails (a help text cannot take the place of
// a folder of that name): the database keeps the password it was made with, so it is shown with
// the failure and its cause, and the folder is as it was. The next installation uses that database.
TEST_F(NetworkSetupTest, AFolderThatFailsAfterTheDatabaseWasMadeStillShowsItsPassword) {
    const QString path = folder(QStringLiteral("earlier"));
    // help.doc is made as a directory, so copying the file of that name fails after the server's
    // database has been made.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/help.doc")));
    {
        // An empty dulo.ini is left in place; the inner scope closes the file before the dialog
        // runs.
        QFile ini(path + QStringLiteral("/dulo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    }
    // The listing (the help.doc directory and dulo.ini) is compared after the failure to show the
    // folder kept its entries.
    const QStringList before = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList answers = {server.host, QString::number(server.port), scratch->name(),
                                 server.user, server.password};
    QString adminPassword;
    {
        Driver d;
        d.answerBoxes({1});
        SetupDialog dialog(Edition::Network, kFiles);
        EXPECT_FALSE(install(d, dialog, path, answers));
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, QStringLiteral("警告"));
        // Three lines: the failure naming help.doc, its cause, and the password of the database
        // that was already made.
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^安装没有完成：[^\n]*help\\.doc。\n"
                                              "[^\n]*help\\.doc 是一个文件夹,[^\n]*\n"
                                              "超级用户的初始密码（只显示这一次，请记下）："
                                              "([A-Z0-9]{8})$"))
                .match(d.boxes()[0].text);
        ASSERT_TRUE(shown.hasMatch()) << d.boxes()[0].text.toStdString();
        adminPassword = shown.captured(1);
        EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
    // With the directory gone the same answers install again, now into the database the failed run
    // made.
    ASSERT_TRUE(QDir(path + QStringLiteral("/help.doc")).removeRecursively());
    Driver d;
    d.answerBoxes({1});
    SetupDialog dialog(Edition::Network, kFiles);
    ASSERT_TRUE(install(d, dialog, path, answers));
    EXPECT_EQ(entryAt(d.boxes(), 0).text,
              QStringLiteral("工作文件夹 %1 已建立。\n"
                             "数据库服务器上已有本系统的数据库，客户端直接使用它。")
                  .arg(path));
    // The password shown with the failure is the one the database accepts.
    opensAndLogsIn(d, path, QStringLiteral("网络版"), adminPassword);
}

// A standalone folder is installed first to serve as an already-installed folder; its settings
// bytes are kept to prove that no case rewrites them.
TEST_F(SetupTest, MissingAnswersAndUnusableFoldersAreRefusedAndNothingIsWritten) {
    const QString standalone = folder(QStringLiteral("standalone"));
    {
        Driver d;
        d.answerBoxes({1});
        SetupDialog dialog(Edition::Standalone, kFiles);
        ASSERT_TRUE(install(d, dialog, standalone));
    }
    const QByteArray iniBefore = [&] {
        QFile f(standalone + QStringLiteral("/dulo.ini"));
        // A file that cannot be opened yields an empty array, which the checks in the loop then
        // compare against.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString fresh = folder(QStringLiteral("fresh"));
    // A source checkout, say: no working files go among its files.
    const QString checkout = folder(QStringLiteral("checkout"));
    // A subfolder src makes the folder non-empty, so it must be refused as a folder of other
    // files.
    ASSERT_TRUE(QDir().mkpath(checkout + QStringLiteral("/src")));
    const QString refusedOthers = QStringLiteral(
                                      "安装没有完成：文件夹 %1 中已有其他文件,不能作为工作文件夹,"
                                      "没有做任何改动。请选择一个新的或空的文件夹")
                                      .arg(checkout);
    // Address, port, database, user, password.
    const QStringList server = {QStringLiteral("db"), QStringLiteral("5432"),
                                QStringLiteral("dulo"), QStringLiteral("u"), QStringLiteral("p")};
    // Every case keeps the default enterprise name except the one that types only blanks.
    struct Case {
        const char* what;
        Edition edition;
        QString files;
        QString folder;
        QStringList server;
        QString title;
        QString text;
        QString enterprise = QStringLiteral("北方机械厂");
    };
    // Fields of blanks only ("  ", " ") are refused like empty ones, so values are trimmed before
    // they are checked.
    const Case cases[] = {
        {"no folder",
         Edition::Standalone,
         kFiles,
         QStringLiteral("  "),
         {},
         QStringLiteral("提示"),
         QStringLiteral("请填写要建立的工作文件夹。")},
        {"no enterprise name",
         Edition::Standalone,
         kFiles,
         fresh,
         {},
         QStringLiteral("提示"),
         QStringLiteral("请填写企业名称，报表的表头都要印上它。"),
         QStringLiteral("  ")},
        {"no server address",
         Edition::Network,
         kFiles,
         fresh,
         {QString(), server[1], server[2], server[3], server[4]},
         QStringLiteral("提示"),
         QStringLiteral("请填写数据库服务器的地址。")},
        {"no user",
         Edition::Network,
         kFiles,
         fresh,
         {server[0], server[1], server[2], QStringLiteral(" "), server[4]},
         QStringLiteral("提示"),
         QStringLiteral("请填写数据库服务器的用户名。")},
        {"no database name",
         Edition::Network,
         kFiles,
         fresh,
         {server[0], server[1], QString(), server[3], server[4]},
         QStringLiteral("提示"),
         QStringLiteral("请填写数据库服务器上的数据库名。")},
        {"no installation files",
         Edition::Standalone,
         folder(QStringLiteral("none")),
         fresh,
         {},
         QStringLiteral("警告"),
         QStringLiteral("找不到安装文件 %1，无法安装。").arg(folder(QStringLiteral("none")))},
        {"a folder installed before",
         Edition::Standalone,
         kFiles,
         standalone,
         {},
         QStringLiteral("警告"),
         QStringLiteral("安装没有完成：文件夹 %1 中已有数据库,没有做任何改动").arg(standalone)},
        {"a standalone folder for the network client", Edition::Network, kFiles, standalone, server,
         QStringLiteral("警告"),
         QStringLiteral("安装没有完成：文件夹 %1 中已有数据库,没有做任何改动").arg(standalone)},
        {"a folder of other files",
         Edition::Standalone,
         kFiles,
         checkout,
         {},
         QStringLiteral("警告"),
         refusedOthers},
        {"a folder of other files for the network client", Edition::Network, kFiles, checkout,
         server, QStringLiteral("警告"), refusedOthers},
    };
    // After each case three things hold: the fresh folder was never made, checkout still holds
    // only src, and the standalone settings are unchanged byte for byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Driver d;
        d.answerBoxes({1});
        SetupDialog dialog(c.edition, c.files);
        EXPECT_FALSE(install(d, dialog, c.folder, c.server, c.enterprise));
        // A refusal keeps the dialog open with what was typed.
        EXPECT_TRUE(dialog.isVisible()) << "the store keeper can put it right";
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, c.title);
        EXPECT_EQ(d.boxes()[0].text, c.text);
        EXPECT_FALSE(QFileInfo::exists(fresh));
        EXPECT_EQ(QDir(checkout).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({"src"}));
        QFile ini(standalone + QStringLiteral("/dulo.ini"));
        EXPECT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), iniBefore);
    }
}

// One picture for each edition under its own name; the server group is visible only in the network
// dialog.
TEST_F(SetupTest, Pictures) {
    Driver d;
    for (const auto& [name, edition] :
         {std::pair{"setup", Edition::Standalone}, std::pair{"setup_c", Edition::Network}}) {
        SetupDialog dialog(edition, kFiles);
        dialog.show();
        EXPECT_EQ(dialog.gb_server.isVisible(), edition == Edition::Network);
        EXPECT_TRUE(d.grab(dialog, testing::screenshotPath(QString::fromLatin1(name))));
    }
}

}  // namespace
}  // namespace dulo::setup
