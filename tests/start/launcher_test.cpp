// The launcher: its window and captions, and the installer it starts beside itself, by its
// absolute path with the right arguments, from whatever folder is current.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/ui/testing/driver.h"
#include "start/unit1.h"
#include "tests/support/screenshots.h"

namespace dulo::start {
namespace {

using ui::testing::Driver;

// One start of a stand-in installer: which one ran, in which folder, with which arguments.
struct Call {
    QString tag;
    QString folder;
    QStringList arguments;
    friend bool operator<(const Call& a, const Call& b) {
        return std::tie(a.tag, a.folder, a.arguments) < std::tie(b.tag, b.folder, b.arguments);
    }
    friend bool operator==(const Call&, const Call&) = default;
};

void PrintTo(const Call& c, std::ostream* os) {
    *os << c.tag.toStdString() << " in " << c.folder.toStdString() << " with ["
        << c.arguments.join(QStringLiteral(", ")).toStdString() << "]";
}

// The launcher's folder `kit` with a stand-in installer, and another folder, current while a
// test runs, that holds a decoy installer of the same name. Each stand-in reports its start as
// one line into a pipe that the test reads; the test holds the pipe's writing end too, so a
// read waits for the next start instead of seeing the end of the pipe.
class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("kit")));
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("elsewhere")));
        const QByteArray pipe = QFile::encodeName(root_.filePath(QStringLiteral("calls")));
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        pipe_ = ::open(pipe.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pipe_, 0);
        writeStandIn(elsewhere(), QStringLiteral("decoy"));
        former_ = QDir::currentPath();
        QDir::setCurrent(elsewhere());
    }

    void TearDown() override {
        QDir::setCurrent(former_);
        if (pipe_ >= 0) {
            ::close(pipe_);
        }
    }

    QString kit() const { return root_.filePath(QStringLiteral("kit")); }
    QString elsewhere() const { return root_.filePath(QStringLiteral("elsewhere")); }
    QString installer() const { return kit() + QStringLiteral("/setup"); }

    // A shell script named setup in `folder` that reports its start, tagged `tag`.
    void writeStandIn(const QString& folder, const QString& tag,
                      QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ExeOwner) {
        writeFile(folder + QStringLiteral("/setup"),
                  QStringLiteral("#!/bin/sh\n"
                                 "line=\"%1;$PWD;$#\"\n"
                                 "for a in \"$@\"; do line=\"$line;$a\"; done\n"
                                 // Opened for reading too, so that a start nobody waits
                                 // for any more never blocks on the pipe.
                                 "exec 3<>'%2'\n"
                                 "printf '%s\\n' \"$line\" >&3\n")
                      .arg(tag, root_.filePath(QStringLiteral("calls"))),
                  mode);
    }

    static void writeFile(const QString& path, const QString& text, QFile::Permissions mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        ASSERT_TRUE(file.setPermissions(mode));
    }

    // The next `count` starts, in the order of the test's choosing (detached programs race).
    std::vector<Call> calls(int count) {
        std::vector<Call> found;
        while (int(found.size()) < count) {
            pollfd wait{pipe_, POLLIN, 0};
            // A bound for a start that never comes; a start takes milliseconds.
            if (::poll(&wait, 1, 20000) <= 0) {
                ADD_FAILURE() << "only " << found.size() << " of " << count << " starts came";
                break;
            }
            char chunk[512];
            const ssize_t n = ::read(pipe_, chunk, sizeof chunk);
            if (n > 0) {
                buffered_.append(chunk, n);
            }
            qsizetype end;
            while ((end = buffered_.indexOf('\n')) >= 0) {
                const QStringList parts =
                    QString::fromUtf8(buffered_.left(end)).split(QLatin1Char(';'));
                buffered_.remove(0, end + 1);
                found.push_back({parts.value(0), parts.value(1), parts.mid(3)});
                EXPECT_EQ(parts.value(2).toInt(), parts.size() - 3);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    QTemporaryDir root_;

  private:
    QString former_;
    int pipe_ = -1;
    QByteArray buffered_;
};

TEST_F(LauncherTest, InstallButtonsStartTheInstallerBesideTheLauncherEachTimeAndStayOpen) {
    Driver d;
    TForm1 Form1({}, kit());
    writeStandIn(kit(), QStringLiteral("kit"));
    Form1.show();
    d.click(Form1.BitBtn1);
    d.click(Form1.BitBtn2);
    d.click(Form1.BitBtn1);
    d.click(Form1.BitBtn2);
    const Call standalone{QStringLiteral("kit"), elsewhere(), {}};
    const Call network{QStringLiteral("kit"), elsewhere(), {QStringLiteral("c")}};
    EXPECT_EQ(calls(4), (std::vector<Call>{standalone, standalone, network, network}));
    EXPECT_EQ(Form1.installerPath(), installer());
    EXPECT_TRUE(Form1.isVisible());
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(LauncherTest, AnInstallerThatCannotStartIsReportedEachTime) {
    const QString path = installer();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        Unit1Texts texts;
        QString text;
    };
    const Case cases[] = {
        {"no installer beside the launcher",
         [] {},
         {},
         QStringLiteral("找不到安装程序 %1，无法安装。").arg(path)},
        {"an installer without the right to run",
         [&] { writeStandIn(kit(), QStringLiteral("kit"), QFile::ReadOwner | QFile::WriteOwner); },
         {},
         QStringLiteral("安装程序 %1 不是可执行的程序，无法安装。").arg(path)},
        {"a folder of the installer's name",
         [&] { ASSERT_TRUE(QDir().mkpath(path)); },
         {},
         QStringLiteral("安装程序 %1 不是可执行的程序，无法安装。").arg(path)},
        {"an installer whose interpreter is missing",
         [&] {
             writeFile(path, QStringLiteral("#!/nonexistent/interpreter\n"),
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         {},
         QStringLiteral("无法启动安装程序 %1。").arg(path)},
        {"no installer, traditional script",
         [] {},
         {QStringLiteral("t"), QStringLiteral("Dulo")},
         QStringLiteral("找不到安裝程式 %1，無法安裝。").arg(path)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.prepare();
        Driver d;
        d.answerBoxes({1, 1});
        TForm1 Form1(c.texts, kit());
        Form1.show();
        d.click(Form1.BitBtn1);
        d.click(Form1.BitBtn2);
        ASSERT_EQ(d.boxes().size(), 2u);
        for (const auto& box : d.boxes()) {
            EXPECT_EQ(box.title, QStringLiteral("警告"));
            EXPECT_EQ(box.text, c.text);
        }
        EXPECT_TRUE(Form1.isVisible());
    }
}

TEST_F(LauncherTest, TheProgramLooksBesideItselfWhateverFolderIsCurrent) {
    // A copy of the window's program in the launcher's folder, started from the other folder.
    const QString program = kit() + QStringLiteral("/launcher_click");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LAUNCHER_CLICK), program));
    auto run = [&](const QString& button) {
        QProcess p;
        p.setWorkingDirectory(elsewhere());
        p.start(program, {button});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    EXPECT_EQ(run(QStringLiteral("network")),
              QStringLiteral("box: 警告 / 找不到安装程序 %1，无法安装。\n").arg(installer()));

    writeStandIn(kit(), QStringLiteral("kit"));
    EXPECT_EQ(run(QStringLiteral("network")), QString());
    EXPECT_EQ(run(QStringLiteral("standalone")), QString());
    EXPECT_EQ(calls(2), (std::vector<Call>{{QStringLiteral("kit"), elsewhere(), {}},
                                           {QStringLiteral("kit"), elsewhere(), {"c"}}}));
}

TEST(LauncherWindow, CaptionsFollowTheLanguageSettingAndTheTitleIsTrimmed) {
    struct Case {
        const char* what;
        Unit1Texts texts;
        QString standalone;
        QString network;
        QString title;
    };
    const QString simplified[] = {QStringLiteral("安装单机版客户端"),
                                  QStringLiteral("安装网络版客户端")};
    const QString traditional[] = {QStringLiteral("安裝單機版客戶端"),
                                   QStringLiteral("安裝網絡版客戶端")};
    const Case cases[] = {
        {"as delivered", {}, simplified[0], simplified[1], QStringLiteral("Dulo")},
        {"p between blanks and control characters",
         {QStringLiteral("\t p\r\n"), QStringLiteral("\x01 Dulo\t")},
         simplified[0],
         simplified[1],
         QStringLiteral("Dulo")},
        {"blank",
         {QStringLiteral("   "), QStringLiteral("Dulo    ")},
         traditional[0],
         traditional[1],
         QStringLiteral("Dulo")},
        {"capital P",
         {QStringLiteral("P  "), QStringLiteral("Dulo")},
         traditional[0],
         traditional[1],
         QStringLiteral("Dulo")},
        {"p with more after it",
         {QStringLiteral("px "), QStringLiteral("  Dulo  Pro ")},
         traditional[0],
         traditional[1],
         QStringLiteral("Dulo  Pro")},
    };
    const QTemporaryDir kit;  // no installer: nothing a click could start
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm1 Form1(c.texts, kit.path());
        Form1.show();
        EXPECT_EQ(Form1.BitBtn1.text(), c.standalone);
        EXPECT_EQ(Form1.BitBtn2.text(), c.network);
        EXPECT_EQ(Form1.Label2.text(), c.title);
        EXPECT_EQ(Form1.Label1.text(), QStringLiteral("Norvale"));
        EXPECT_EQ(Form1.Button1.text(), QStringLiteral("退出"));
    }
}

TEST(LauncherWindow, IsBorderlessAtItsPlaceAndDrawsItsPicture) {
    Driver d;
    const QTemporaryDir kit;
    for (const auto& [name, language] : {std::pair{"start", "p  "}, std::pair{"start_tw", ""}}) {
        TForm1 Form1({QString::fromLatin1(language)}, kit.path());
        Form1.show();
        EXPECT_TRUE(Form1.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(Form1.geometry(), QRect(192, 107, 412, 275));
        EXPECT_EQ(Form1.Image1.geometry(), QRect(2, 2, 409, 271));
        EXPECT_EQ(Form1.BitBtn1.geometry(), QRect(272, 152, 121, 25));
        EXPECT_EQ(Form1.BitBtn2.geometry(), QRect(272, 184, 121, 25));
        EXPECT_EQ(Form1.Button1.geometry(), QRect(272, 232, 121, 25));
        EXPECT_EQ(Form1.windowTitle(), QStringLiteral("Norvale软件"));
        const QImage shown = Form1.grab().toImage();
        // A thin teal frame around the picture; inside it, the pale ground and both ribbons.
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 128, 128));
        EXPECT_EQ(shown.pixelColor(411, 274), QColor(0, 128, 128));
        int red = 0;
        int green = 0;
        for (int y = 2; y < 273; y += 3) {
            for (int x = 2; x < 270; x += 3) {
                const QColor c = shown.pixelColor(x, y);
                red += c.red() > 120 && c.green() < 90 && c.blue() < 90;
                green += c.green() > 100 && c.red() < 90 && c.blue() < 120;
            }
        }
        EXPECT_GT(red, 200);
        EXPECT_GT(green, 200);
        EXPECT_TRUE(d.grab(Form1, testing::screenshotPath(QString::fromLatin1(name))));
    }
}

TEST(LauncherWindow, EnterRightAfterTheStartActsOnExit) {
    Driver d;
    const QTemporaryDir kit;
    TForm1 Form1({}, kit.path());
    Form1.show();
    // The window system makes the new window the active one, which takes the keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form1));
    EXPECT_EQ(Form1.focusWidget(), &Form1.Button1);
    // Tab moves on to the network button, then the standalone one.
    EXPECT_EQ(Form1.Button1.nextInFocusChain(), &Form1.BitBtn2);
    EXPECT_EQ(Form1.BitBtn2.nextInFocusChain(), &Form1.BitBtn1);
    d.pressKey(Qt::Key_Return);
    EXPECT_FALSE(Form1.isVisible());
}

}  // namespace
}  // namespace dulo::start
