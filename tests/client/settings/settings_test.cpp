// The installation's settings: the defaults of a missing file or key, what each key gives, and
// the writers that keep the other keys.
#include "client/settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "runtime/db/connectstring.h"
#include "tests/support/files.h"

namespace {

TEST(Settings, HaveDefaultsAndReadTheIniFile) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    using dulo::client::Settings;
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

TEST(Settings, EngineAndServer) {
    using dulo::client::Settings;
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
    const dulo::client::ServerSettings server = set.server();
    EXPECT_EQ(server.host, QStringLiteral("db.example"));
    EXPECT_EQ(server.port, 6543);
    EXPECT_EQ(server.database, QStringLiteral("stock"));
    EXPECT_EQ(server.user, QStringLiteral("clerk"));
    EXPECT_EQ(server.password, QStringLiteral("p;w}d"));
    EXPECT_EQ(set.databasePassword(), QStringLiteral("p;w}d"));
    EXPECT_EQ(set.userName(), QStringLiteral("北方机械厂"));
    EXPECT_EQ(dulo::testing::fileMode(ini), 0600);
}

// Settings with which no connection can be made name the file and the key to mend.
TEST(Settings, ConnectionProblemsNameTheFileAndTheKey) {
    using dulo::client::Settings;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("dulo.ini"));
    const struct {
        const char* engine;
        const char* host;
        const char* port;
        const char* user;
        const char* key;  // named in the problem; "" when there is none
    } cases[] = {
        {"", "", "", "", ""},           // the embedded database asks for no server
        {"embedded", "", "x", "", ""},  // nor looks at its settings
        {"Server", "db.example", "", "clerk", ""},
        {"sever", "db.example", "", "clerk", "engine"},
        {"server", " ", "5432", "clerk", "server_host"},
        {"server", "db.example", "54x2", "clerk", "server_port"},
        {"server", "db.example", "65536", "clerk", "server_port"},
        {"server", "db;example", "5432", "clerk", "server_host"},
        {"server", "db.example", "5432", "a=b", "server_user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + "/" + c.host + "/" + c.port + "/" + c.user);
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("dulo/engine", QString::fromUtf8(c.engine));
            s.setValue("dulo/server_host", QString::fromUtf8(c.host));
            s.setValue("dulo/server_port", QString::fromUtf8(c.port));
            s.setValue("dulo/server_user", QString::fromUtf8(c.user));
        }
        const QString problem = Settings(dir.path()).connectionProblem();
        if (!*c.key) {
            EXPECT_EQ(problem, QString());
            continue;
        }
        EXPECT_TRUE(
            problem.startsWith(QStringLiteral("设置文件 %1 中[dulo]节的 %2 ")
                                   .arg(QDir::toNativeSeparators(ini), QString::fromLatin1(c.key))))
            << problem.toStdString();
        EXPECT_TRUE(problem.endsWith(QStringLiteral("请改正后重新启动程序。")));
    }
}

// The settings refuse a server name exactly where the connection would refuse it, for each
// character where it stands in the name: one rule for both. A blank at either end of a name
// (typed by hand into the file) is no part of it: the connection gets the name without it.
TEST(Settings, RefuseTheServerNamesThatTheConnectionRefuses) {
    using dulo::client::Settings;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("dulo.ini"));
    const struct {
        const char* character;
        bool refused;  // inside a name
    } characters[] = {
        {";", true},   {"{", true},   {"}", true},   {"=", true},       {" ", false},
        {"\t", false}, {".", false},  {"-", false},  {"_", false},      {"'", false},
        {"\"", false}, {"\\", false}, {"/", false},  {":", false},      {"@", false},
        {"[", false},  {"]", false},  {"库", false}, {"\u3000", false},
    };
    for (const auto& c : characters) {
        const QString ch = QString::fromUtf8(c.character);
        for (const QString& name : {QStringLiteral("db") + ch + QStringLiteral("x"),
                                    ch + QStringLiteral("db"), QStringLiteral("db") + ch}) {
            SCOPED_TRACE("[" + name.toStdString() + "]");
            {
                // The address, the database and the user all named so.
                QSettings s(ini, QSettings::IniFormat);
                s.setValue("dulo/engine", QStringLiteral("server"));
                for (const char* key :
                     {"dulo/server_host", "dulo/server_database", "dulo/server_user"}) {
                    s.setValue(QLatin1String(key), name);
                }
            }
            const Settings settings(dir.path());
            const QString problem = settings.connectionProblem();
            const dulo::client::ServerSettings server = settings.server();
            QString error;
            const bool connectionRefuses =
                dulo::db::server::odbcConnectString(
                    dulo::db::connectStringValues(dulo::db::serverConnectString(
                        server.host, server.port, server.database, server.user, server.password)),
                    1000, &error)
                    .isEmpty();
            EXPECT_EQ(!problem.isEmpty(), connectionRefuses) << error.toStdString();
            if (name.startsWith(u'd') && name.endsWith(u'x')) {
                EXPECT_EQ(!problem.isEmpty(), c.refused) << problem.toStdString();
            } else if (ch.trimmed().isEmpty()) {
                EXPECT_EQ(problem, QString());
                for (const QString& value : {server.host, server.database, server.user}) {
                    EXPECT_EQ(value, QStringLiteral("db"));
                }
            }
        }
    }
}

}  // namespace
