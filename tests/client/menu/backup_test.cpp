// Backup and restore of the working database through the menu's commands.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSemaphore>

#include <sys/resource.h>

#include <csignal>
#include <map>
#include <string>

#include "client/app/w_show_message.h"
#include "client/menu/backup_restore.h"
#include "runtime/db/databasefiles.h"
#include "tests/client/menu/menu_fixture.h"

namespace dulo::client::testing {
namespace {

using ui::testing::Driver;

using WaitWatch = BoxWatch<w_show_message>;

class BackupTest : public MenuFixture {
  protected:
    QString backupCopy() const { return path(QStringLiteral("backup/dulo.db")); }
    qint64 stores() {
        return scalar(QStringLiteral("SELECT count(*) FROM store_coding")).toLongLong();
    }
    void addStore(const char* id) {
        exec(QStringLiteral("INSERT INTO store_coding (sc_id, sc_name) VALUES (?, '仓库')"),
             {QString::fromLatin1(id)});
    }
    // Runs a command answering Yes; answers "title|text" of the boxes after the question.
    QStringList run(void (*command)(Application&), WaitWatch& d) {
        d.answerBoxes({1, 1});
        command(a());
        QStringList shown;
        for (const auto& box : d.boxes()) {
            shown << box.title + QStringLiteral("|") + box.text;
        }
        EXPECT_GE(shown.size(), 1);
        if (!shown.isEmpty()) {
            EXPECT_EQ(d.boxes()[0].icon, ui::Icon::Exclamation);
            EXPECT_EQ(d.boxes()[0].buttons, ui::Buttons::YesNo);
            shown.removeFirst();
        }
        EXPECT_EQ(d.up, (std::vector<bool>{false, false}))
            << "the wait box is gone before the result";
        EXPECT_TRUE(sqlca().isConnected()) << "connected again";
        EXPECT_TRUE(sqlca().autoCommit());
        return shown;
    }
    const QString backedUp = QStringLiteral("提示|数据库备份成功！");
    const QString backupFailed = QStringLiteral("警告|数据库备份时，产生读或写错误！");
    const QString restored = QStringLiteral("提示|数据库恢复成功！");
    const QString restoreFailed = QStringLiteral("警告|数据库恢复时，产生读或写错误！");
};

TEST_F(BackupTest, AnsweringNoChangesNothing) {
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("backup"))));
    struct Case {
        void (*command)(Application&);
        QString question;
    };
    const Case cases[] = {
        {&databaseBackup, QStringLiteral("在进行数据备份之前,要确保所有操作窗口处于关闭状态\n否则,"
                                         "可能产生异常错误!您要继续吗?")},
        {&databaseRestore, QStringLiteral("在进行数据恢复之前,要确保所有操作窗口处于关闭状态\n否则,"
                                          "可能产生异常错误!您要继续吗?")},
    };
    for (const Case& c : cases) {
        WaitWatch d;
        d.answerBoxes({2});
        c.command(a());
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, QStringLiteral("警告"));
        EXPECT_EQ(d.boxes()[0].text, c.question);
        EXPECT_EQ(ui::findWindow<w_show_message>(), nullptr);
        EXPECT_TRUE(sqlca().isConnected());
        EXPECT_FALSE(QFile::exists(backupCopy()));
    }
}

// What the screen shows of a window: the pixels it has really been painted with (on the
// offscreen platform its backing store, on X11 the server's), not a fresh rendering.
QImage onScreen(QWidget& w) {
    return w.screen()->grabWindow(w.winId()).toImage();
}

// The box is painted before the copy starts and the event loop runs during the copy: a look at
// the screen while the copy runs finds the box's light face with its dark text, and the box is
// modal, so the frame takes no input. The copy's answer comes back; the box is gone afterwards.
TEST_F(BackupTest, ThePleaseWaitBoxShowsItsTextWhileTheCopyRuns) {
    WaitWatch d;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ui::Window* box =
            ui::openWithParm<w_show_message>(QStringLiteral("系统正在进行数据备份，请稍候！"));
        ASSERT_NE(box, nullptr);
        QWidget* host = box->host();
        QImage shot;
        QWidget* modal = nullptr;
        QSemaphore looked;
        // The copy asks the loop that copyWhileWaiting keeps alive to look at the screen, and
        // waits until it has; a copy that held the loop would give up after its wait.
        const int answer = copyWhileWaiting(box, [&] {
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    shot = onScreen(*host);
                    modal = QApplication::activeModalWidget();
                    looked.release();
                },
                Qt::QueuedConnection);
            return looked.tryAcquire(1, 20000) ? round : -1;
        });
        EXPECT_EQ(answer, round);
        EXPECT_EQ(modal, host);
        EXPECT_FALSE(ui::isValid(box));
        ASSERT_FALSE(shot.isNull());
        int light = 0;
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const int g = qGray(shot.pixel(x, y));
                light += g > 170 ? 1 : 0;
                dark += g < 90 ? 1 : 0;
            }
        }
        const int all = shot.width() * shot.height();
        EXPECT_GT(light, all / 2) << "the face, not a black rectangle";
        EXPECT_GT(dark, 50) << "the text";
        EXPECT_LT(dark, all / 4);
        if (round == 1 && qEnvironmentVariableIsSet("DULO_SCREENSHOTS")) {
            shot.save(QDir(qEnvironmentVariable("DULO_SCREENSHOTS"))
                          .filePath(QStringLiteral("please-wait-during-copy.png")));
        }
        d.idle();
    }
    EXPECT_TRUE(d.boxes().empty());
}

// Takes the working database away while the result box stands, so the reconnection fails.
class DatabaseAway : public WaitWatch {
  public:
    explicit DatabaseAway(QString db) : db_(std::move(db)) {}
    int messageBox(const ui::BoxRequest& box) override {
        if (box.title == QStringLiteral("提示")) {
            QFile::rename(db_, db_ + QStringLiteral(".away"));
        }
        return WaitWatch::messageBox(box);
    }

  private:
    QString db_;
};

TEST_F(BackupTest, ResultComesBeforeTheReconnectionAndItsFailure) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("backup"))));
    const QString working = path(QStringLiteral("dulo.db"));
    {
        DatabaseAway d(working);
        d.answerBoxes({1, 1, 1});
        databaseBackup(a());
        QStringList titles;
        for (const auto& box : d.boxes()) {
            titles << box.title;
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("警告"), QStringLiteral("提示"),
                                       QStringLiteral("Cannot Connect to Database")}));
        ASSERT_EQ(d.boxes().size(), 3u);
        EXPECT_FALSE(d.boxes()[2].text.isEmpty()) << "the database's own text";
        EXPECT_FALSE(sqlca().isConnected()) << "nothing retries";
    }
    ASSERT_TRUE(QFile::rename(working + QStringLiteral(".away"), working));
    ASSERT_EQ(n_connectservice(a()).of_connectdb(), 0);
}

// Without the backup folder the sentence of each command comes first, then the cause and what
// to do; nothing is made and the database stays.
TEST_F(BackupTest, NoBackupFolderFailsAndCreatesNothing) {
    addStore("001");
    const QString folder = path(QStringLiteral("backup"));
    const QString copy = path(dulo::testing::onServer() ? QStringLiteral("backup/dulo.dump")
                                                        : QStringLiteral("backup/dulo.db"));
    {
        WaitWatch d;
        EXPECT_EQ(run(&databaseBackup, d),
                  QStringList{backupFailed +
                              QStringLiteral("\n工作文件夹中没有 backup 文件夹(%1),备份无处存放,"
                                             "什么也没有写。请先建立这个文件夹,再做一次数据备份。")
                                  .arg(folder)});
    }
    WaitWatch d;
    EXPECT_EQ(run(&databaseRestore, d),
              QStringList{restoreFailed +
                          QStringLiteral("\n工作文件夹中没有 backup 文件夹(%1),也就没有可以恢复"
                                         "的备份;数据库没有改动。请先做一次数据备份,或者把备份"
                                         "文件 %2 放回这里,再做一次数据恢复。")
                              .arg(folder, copy)});
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(stores(), 1);
}

// A disk without room for the copy: the backup's failure says so on its second line, with what
// to do; with room again the next backup succeeds. The process may write no file past half the
// database's size, as a full disk lets none grow.
TEST_F(BackupTest, AFullDiskIsTheFailuresSecondLine) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("backup"))));
    const qint64 size = QFileInfo(path(QStringLiteral("dulo.db"))).size();
    ASSERT_GT(size, 2 * 40000) << "a database larger than the engine's index of its log";
    rlimit former{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
    const auto formerSignal = std::signal(SIGXFSZ, SIG_IGN);  // a refused write, not an end
    rlimit full = former;
    full.rlim_cur = rlim_t(size / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    QStringList shown;
    {
        WaitWatch d;
        shown = run(&databaseBackup, d);
    }
    ::setrlimit(RLIMIT_FSIZE, &former);
    std::signal(SIGXFSZ, formerSignal);
    EXPECT_EQ(shown, QStringList{backupFailed +
                                 QStringLiteral("\n磁盘已满,写不下 %1。请在这个磁盘上腾出空间"
                                                "(删除或移走不用的文件)后再做一次。")
                                     .arg(backupCopy())});
    EXPECT_FALSE(QFile::exists(backupCopy()));
    WaitWatch d;
    EXPECT_EQ(run(&databaseBackup, d), QStringList{backedUp});
    EXPECT_TRUE(db::checkDatabaseFile(backupCopy(), nullptr));
}

TEST_F(BackupTest, RestoreBringsTheBackedUpDataBack) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("backup"))));
    addStore("001");
    {
        WaitWatch d;
        EXPECT_EQ(run(&databaseBackup, d), QStringList{backedUp});
    }
    EXPECT_TRUE(db::checkDatabaseFile(backupCopy(), nullptr));
    addStore("002");
    {
        WaitWatch d;
        EXPECT_EQ(run(&databaseRestore, d), QStringList{restored});
    }
    EXPECT_EQ(stores(), 1);
}

TEST_F(BackupTest, ReadOnlyCopyIsReplaced) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("backup"))));
    {
        WaitWatch d;
        ASSERT_EQ(run(&databaseBackup, d), QStringList{backedUp});
    }
    ASSERT_TRUE(QFile::setPermissions(backupCopy(), QFile::ReadOwner | QFile::ReadUser));
    addStore("003");
    {
        WaitWatch d;
        EXPECT_EQ(run(&databaseBackup, d), QStringList{backedUp});
    }
    EXPECT_TRUE(QFile::permissions(backupCopy()) & QFile::WriteOwner);
    exec(QStringLiteral("DELETE FROM store_coding"));
    WaitWatch d;
    EXPECT_EQ(run(&databaseRestore, d), QStringList{restored});
    EXPECT_EQ(stores(), 1) << "the second backup holds the store";
}

TEST_F(BackupTest, UnsoundOrMissingBackupLeavesTheWorkingDatabase) {
    if (dulo::testing::onServer()) {
        GTEST_SKIP() << dulo::testing::kEmbeddedOnly;
    }
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("backup"))));
    addStore("001");
    struct Case {
        const char* what;
        QByteArray content;  // empty: no backup copy
    };
    QByteArray torn;
    {
        QFile working(path(QStringLiteral("dulo.db")));
        ASSERT_TRUE(working.open(QIODevice::ReadOnly));
        torn = working.read(3000);  // a database cut off inside its first pages
    }
    const QString missing = QStringLiteral(
                                "\n找不到备份文件 %1;数据库没有改动。请先做一次数据备份,或者把"
                                "备份文件放回这里,再做一次数据恢复。")
                                .arg(backupCopy());
    const QString unsound = QStringLiteral(
                                "\n备份文件 %1 不是本系统的数据库,或者已经损坏;数据库没有改动。"
                                "请换一个完好的备份文件,再做一次数据恢复。")
                                .arg(backupCopy());
    const std::map<std::string, QString> causes{
        {"no backup copy", missing}, {"not a database", unsound}, {"a torn copy", unsound}};
    for (const Case& c : {Case{"no backup copy", {}}, Case{"not a database", QByteArray(8192, 'x')},
                          Case{"a torn copy", torn}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(backupCopy());
        if (!c.content.isEmpty()) {
            QFile copy(backupCopy());
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(c.content);
        }
        WaitWatch d;
        EXPECT_EQ(run(&databaseRestore, d), QStringList{restoreFailed + causes.at(c.what)});
        EXPECT_EQ(stores(), 1);
    }
}

TEST_F(BackupTest, DatabaseOfAnotherSystemIsRefused) {
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("backup"))));
    ASSERT_EQ(db::createDatabaseFile(
                  backupCopy(), QStringLiteral("CREATE TABLE notes (id integer);"), {}, nullptr),
              0);
    addStore("001");
    WaitWatch d;
    // The network edition restores from its archive, which is not there.
    EXPECT_EQ(run(&databaseRestore, d),
              QStringList{restoreFailed +
                          (dulo::testing::onServer()
                               ? QStringLiteral("\n找不到备份文件 %1;数据库没有改动。请先做一次"
                                                "数据备份,或者把备份文件放回这里,再做一次数据"
                                                "恢复。")
                                     .arg(path(QStringLiteral("backup/dulo.dump")))
                               : QStringLiteral("\n备份文件 %1 不是本系统的数据库,或者已经损坏;"
                                                "数据库没有改动。请换一个完好的备份文件,再做一次"
                                                "数据恢复。")
                                     .arg(backupCopy()))});
    EXPECT_EQ(stores(), 1);
}

}  // namespace
}  // namespace dulo::client::testing
