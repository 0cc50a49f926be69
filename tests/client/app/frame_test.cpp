// The frame after the login (title, heartbeat, background, captions, logout, last operator),
// the background sheet, splash and About, help and the please-wait box.

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "client/app/operators_online.h"
#include "client/app/w_about.h"
#include "client/app/w_back.h"
#include "client/app/w_flash.h"
#include "client/app/w_help.h"
#include "client/app/w_main_window.h"
#include "client/app/w_show_message.h"
#include "runtime/sys/files.h"
#include "runtime/text/gbk.h"
#include "tests/client/app/shell_fixture.h"

namespace dulo::client::testing {
namespace {

using ui::testing::Driver;

class FrameTest : public ShellFixture {
  protected:
    // Reads one column of the current login's curr_online_op row. The column name is spliced into
    // the SQL, and the login id a().curr_onlineid is bound.
    QDateTime onlineTime(const char* column) {
        QDateTime t;
        sqlca().selectInto(
            QStringLiteral("SELECT %1 FROM curr_online_op WHERE id = ?").arg(QLatin1String(column)),
            {qint64(a().curr_onlineid)}, {&t});
        return t;
    }
};

TEST_F(FrameTest, LoginSetsTitleTimerBackgroundAndCaptions) {
    addOperator(5, QStringLiteral("张三"), QStringLiteral("PW"));
    struct Case {
        QString enterprise;
        QString name;
        QString password;
        QString title;
    };
    // The title is "Dulo之单机版V3.5", two spaces, the enterprise, two spaces, then "当前操作员:" and the
    // name. An empty enterprise therefore leaves four spaces in a row.
    const Case cases[] = {
        {QStringLiteral("东方机械厂"), QStringLiteral("超级用户"),
         QString::fromLatin1(kAdminPassword),
         QStringLiteral("Dulo之单机版V3.5  东方机械厂  当前操作员:超级用户")},
        {QStringLiteral(""), QStringLiteral("张三"), QStringLiteral("PW"),
         QStringLiteral("Dulo之单机版V3.5    当前操作员:张三")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Clearing the logins keeps the two cases from sharing an online record.
        exec(QStringLiteral("DELETE FROM curr_online_op"));
        a().gc_username = c.enterprise;
        // A stale caption proves that the login reloads the preset captions.
        a().gc_bd_fj1 = QStringLiteral("former");
        Driver d;
        d.open<w_flash>();
        w_main_window* frame = openFrame(d, c.name, c.password);
        ASSERT_TRUE(ui::isValid(frame));
        EXPECT_EQ(frame->prm, QStringLiteral("ok"));
        EXPECT_EQ(frame->title(), c.title);
        EXPECT_EQ(frame->timerInterval(), 2);
        EXPECT_EQ(ui::findWindow<w_flash>(), nullptr);
        w_back* back = ui::findWindow<w_back>();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->parentFrame(), frame);
        EXPECT_EQ(back->p_1.pictureName(), QStringLiteral("./back.bmp"));
        EXPECT_EQ(a().gc_mtrl_fj2, QStringLiteral("未用"));
        EXPECT_EQ(a().gc_bd_fj1, QStringLiteral("生产批号"));
        EXPECT_EQ(a().gc_bd_fj2, QStringLiteral("生产日期"));
    }
}

// The frame, its sheets and its pop-ups bear the application's icon, drawn at every size asked.
TEST_F(FrameTest, EveryWindowBearsTheApplicationsIcon) {
    Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    auto* about = d.open<w_about>();
    for (const QWidget* w :
         {static_cast<const QWidget*>(frame), static_cast<const QWidget*>(ui::findWindow<w_back>()),
          static_cast<const QWidget*>(about)}) {
        ASSERT_NE(w, nullptr);
        // The sampled points scale with the icon. At size 16 the corner pixel is (2, 4) and the
        // carton pixel is (5, 12).
        for (const int size : {16, 32, 48}) {
            const QImage icon = w->windowIcon().pixmap(size).toImage();
            ASSERT_EQ(icon.width(), size) << w->metaObject()->className();
            // Teal ground in the corner, a carton in the middle.
            EXPECT_EQ(QColor(icon.pixel(size / 8, size / 4)).name(), QStringLiteral("#008080"))
                << size;
            EXPECT_EQ(QColor(icon.pixel(size * 5 / 16, size * 3 / 4)).name(),
                      QStringLiteral("#e8b058"))
                << size;
        }
    }
}

TEST_F(FrameTest, CancelledLoginClosesTheFrameAndWritesNothing) {
    Driver d;
    // The handler cancels the login as soon as its window appears. The frame must then close with
    // no record, no dulo.dat and no box.
    d.onResponse<w_user_login>([&d](w_user_login& w) { d.click(w.cb_cancel); });
    w_main_window* frame = d.open<w_main_window>();
    EXPECT_FALSE(ui::isValid(frame));
    EXPECT_EQ(ui::findWindow<w_back>(), nullptr);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM curr_online_op")).toLongLong(), 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("dulo.dat"))));
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(FrameTest, HeartbeatMovesTheServerTimeAndTheRecord) {
    Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    // The online record and the work date are set to a past time, so a tick is seen to move both.
    const QDateTime old(QDate(2020, 1, 1), QTime(8, 0));
    exec(QStringLiteral("UPDATE curr_online_op SET curr_dt = ?"), {old});
    exec(QStringLiteral("UPDATE system_status SET work_date = ?"), {old});
    frame->timer();
    const QDateTime beat = onlineTime("curr_dt");
    EXPECT_GT(beat, old);
    EXPECT_LE(beat, sqlca().serverNow());
    QDateTime workDate;
    sqlca().selectInto(QStringLiteral("SELECT work_date FROM system_status WHERE id = 1"), {},
                       {&workDate});
    // One tick writes the same server time to both places.
    EXPECT_EQ(workDate, beat);

    // A closed connection (backup, restore) makes a tick do nothing and show nothing.
    sqlca().disconnect();
    frame->timer();
    EXPECT_TRUE(d.boxes().empty());
    ASSERT_EQ(n_connectservice(a()).of_connectdb(), 0);
}

// Another client in the middle of a write holds the lock: the tick gives up after its own short
// wait instead of the connection's busy time, writes nothing, and the next free tick writes.
TEST_F(FrameTest, AHeartbeatSkipsPromptlyWhileAnotherClientWrites) {
    Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    // A second connection with autocommit off keeps its transaction open after the two updates.
    // That holds the lock the tick needs.
    db::Transaction other;
    dulo::testing::setConnectValues(other, path(QString()));
    ASSERT_EQ(other.connect(), 0) << other.sqlErrText().toStdString();
    other.setAutoCommit(false);
    // Waiting for the lock would take this long per statement.
    sqlca().setBusyTimeout(30000);

    // Two rounds, each with a different old value, show that a skipped tick does not stop later
    // ticks.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QDateTime old(QDate(2020, 1, round), QTime(8, 0));
        exec(QStringLiteral("UPDATE curr_online_op SET curr_dt = ?"), {old});
        exec(QStringLiteral("UPDATE system_status SET work_date = ?"), {old});
        // The rows the tick writes: a server locks rows, the embedded engine the whole file.
        ASSERT_EQ(other.execute(QStringLiteral("UPDATE system_status SET work_date = work_date")),
                  0);
        ASSERT_EQ(other.execute(QStringLiteral("UPDATE curr_online_op SET curr_dt = curr_dt")), 0);
        ASSERT_TRUE(other.inTransaction());

        QElapsedTimer clock;
        clock.start();
        frame->timer();
        EXPECT_LT(clock.elapsed(), 10000) << "the tick waited for the other client";
        EXPECT_EQ(onlineTime("curr_dt"), old);
        EXPECT_EQ(scalar(QStringLiteral("SELECT work_date FROM system_status")).toDateTime(), old);
        EXPECT_EQ(sqlca().busyTimeout(), 30000) << "other statements keep their busy time";

        // Once the other client rolls back, the lock is free and the next tick writes.
        ASSERT_EQ(other.rollback(), 0);
        frame->timer();
        EXPECT_GT(onlineTime("curr_dt"), old);
    }
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(FrameTest, CloseRecordsLogoutAndTheLastOperatorForTheNextLogin) {
    addOperator(5, QStringLiteral("张三"), QStringLiteral("PW"));
    {
        Driver d;
        w_main_window* frame = openFrame(d, QStringLiteral("张三"), QStringLiteral("PW"));
        ASSERT_TRUE(ui::isValid(frame));
        // The logout time must equal this heartbeat value, not the moment of closing.
        exec(QStringLiteral("UPDATE curr_online_op SET curr_dt = ?"),
             {QDateTime(QDate(2026, 5, 1), QTime(9, 30))});
        ui::close(frame);
        EXPECT_TRUE(d.boxes().empty());
    }
    EXPECT_EQ(onlineTime("logout_dt"), QDateTime(QDate(2026, 5, 1), QTime(9, 30)))
        << "the logout time is the last heartbeat";
    EXPECT_EQ(readLastOperator(path(QStringLiteral("dulo.dat"))), QStringLiteral("张三"));

    Driver d;
    w_user_login* login = d.open<w_user_login>();
    // The next login window preselects the operator recorded in dulo.dat.
    EXPECT_EQ(d.shownField(login->ddlb_1).text, QStringLiteral("张三"));
    d.click(login->cb_cancel);
}

TEST_F(FrameTest, FailedLogoutShowsTheDatabaseTextAndClosesAllTheSame) {
    Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    // The trigger refuses only the logout update. The frame still closes, shows one untitled box
    // carrying the database text, and still records the last operator.
    exec(
        QStringLiteral("CREATE TRIGGER nologout BEFORE UPDATE OF logout_dt ON curr_online_op "
                       "BEGIN SELECT RAISE(ABORT, 'logout refused'); END"));
    d.answerBoxes({1});
    ui::close(frame);
    EXPECT_FALSE(ui::isValid(frame));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, QString());
    EXPECT_TRUE(d.boxes()[0].text.contains(QLatin1String("logout refused")));
    EXPECT_EQ(readLastOperator(path(QStringLiteral("dulo.dat"))), QStringLiteral("超级用户"));
}

TEST_F(FrameTest, BackgroundPanelSpansTheBottomOfTheSheet) {
    a().gc_username = QStringLiteral("x");
    Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    frame->resize(1000, 700);
    d.idle();
    w_back* back = ui::findWindow<w_back>();
    ASSERT_NE(back, nullptr);
    // The panel spans the sheet's width plus 4. The name and email fields are centred for a width
    // of 1445, so w = 1596 gives x = (1600 − 1445) / 2 = 77. The address field is right-aligned at
    // 1600 − 1157 − 8 = 435.
    const int w = back->workSpaceWidth();
    const int h = back->workSpaceHeight();
    EXPECT_EQ(back->dw_1.unitRect(), (ui::Rect{0, h - 170, w + 4, 220}));
    EXPECT_EQ(back->p_1.unitRect(),
              (ui::Rect{0, 0, back->windowRect().width, back->windowRect().height}));
    auto& panel = back->dw_1.store();
    EXPECT_EQ(panel.describe(QStringLiteral("soft_name.x")), QString::number((w + 4 - 1445) / 2));
    EXPECT_EQ(panel.describe(QStringLiteral("cmp_email.x")), QString::number((w + 4 - 1445) / 2));
    EXPECT_EQ(panel.describe(QStringLiteral("cmp_addr.x")), QString::number(w + 4 - 1157 - 8));
    EXPECT_EQ(panel.describe(QStringLiteral("cmp_name.x")), QStringLiteral("9"));
    EXPECT_EQ(panel.rowCount(), 1);
    EXPECT_EQ(panel.getItemString(1, QStringLiteral("soft_name")),
              QStringLiteral("欢迎使用<<Dulo>>管理软件"));
    EXPECT_EQ(panel.getItemString(1, QStringLiteral("cmp_name")), QStringLiteral("Norvale"));
    EXPECT_EQ(panel.describe(QStringLiteral("DataWindow.ReadOnly")), QStringLiteral("yes"));
    EXPECT_FALSE(back->bringToTop()) << "the background never comes in front";
}

// Any other sheet of the frame, as a bill window is.
class OtherSheet : public ui::Window {
  public:
    // A plain sheet of the frame with a fixed size, standing in for a bill window.
    OtherSheet() : Window({.kind = ui::WindowKind::Sheet, .width = 1200, .height = 800}) {}
};

TEST_F(FrameTest, BackgroundStaysBehindTheOtherSheets) {
    Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    w_back* back = ui::findWindow<w_back>();
    ASSERT_NE(back, nullptr);
    OtherSheet* other = d.openSheet<OtherSheet>({}, frame);
    ASSERT_NE(other, nullptr);
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    // Finds the MDI subwindow that wraps w or contains it.
    const auto subOf = [area](QWidget* w) -> QMdiSubWindow* {
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (sub->widget() == w || sub->isAncestorOf(w)) {
                return sub;
            }
        }
        return nullptr;
    };
    ASSERT_NE(subOf(back), nullptr);
    // Each time the background becomes the active sheet, as a click on it makes it.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        area->setActiveSubWindow(subOf(back));
        d.idle();
        // In StackingOrder the topmost subwindow comes last. The other sheet must be last and the
        // background first, even right after the background is activated.
        const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
        ASSERT_FALSE(order.isEmpty());
        EXPECT_EQ(order.back(), subOf(other)) << "the other sheet stays in front";
        EXPECT_EQ(order.front(), subOf(back));
    }
}

TEST_F(FrameTest, SplashAndAboutShowTheirOwnLines) {
    // On the splash, the edition and company lines are hidden even when an edition is set.
    a().gc_appclass = QStringLiteral("网络版");
    Driver d;
    w_flash* flash = d.open<w_flash>();
    auto& f = flash->dw_1.store();
    EXPECT_EQ(f.describe(QStringLiteral("appname.text")), QStringLiteral("DuloV3.5"));
    EXPECT_EQ(f.describe(QStringLiteral("wait.text")), QStringLiteral("系统正在加载,请稍候..."));
    EXPECT_EQ(f.describe(QStringLiteral("st_class.visible")), QStringLiteral("0"));
    EXPECT_EQ(f.describe(QStringLiteral("company.visible")), QStringLiteral("0"));
    EXPECT_TRUE(f.describe(QStringLiteral("tele.text")).startsWith(QStringLiteral("电话:")));
    ui::close(flash);

    for (const QString& edition : {QStringLiteral("网络版"), QStringLiteral("")}) {
        a().gc_appclass = edition;
        w_about* about = d.open<w_about>();
        // A second open returns the window that is already open.
        EXPECT_EQ(d.open<w_about>(), about) << "one About window";
        auto& v = about->dw_1.store();
        EXPECT_EQ(about->title(), QStringLiteral("关于"));
        EXPECT_EQ(d.shownField(about->cb_ok).text, QStringLiteral("关闭"));
        EXPECT_EQ(v.describe(QStringLiteral("wait.visible")), QStringLiteral("0"));
        EXPECT_EQ(v.describe(QStringLiteral("company.visible")), QStringLiteral("1"));
        EXPECT_EQ(v.describe(QStringLiteral("st_class.visible")), QStringLiteral("1"));
        EXPECT_EQ(v.describe(QStringLiteral("st_class.text")),
                  QStringLiteral("版本类别:") + edition);
        EXPECT_EQ(v.describe(QStringLiteral("appname.text")), QStringLiteral("DuloV3.5"));
        d.click(about->cb_ok);
        EXPECT_FALSE(ui::isValid(about)) << "opens anew after closing, with the new edition";
    }
}

TEST_F(FrameTest, PleaseWaitBoxShowsExactlyItsParameter) {
    Driver d;
    w_show_message* box = d.open<w_show_message>(QStringLiteral("系统正在进行数据恢复，请稍候！"));
    EXPECT_EQ(d.shownField(box->st_1).text, QStringLiteral("系统正在进行数据恢复，请稍候！"));
    ui::close(box);
}

class HelpTest : public ShellFixture {
  protected:
    // help.doc is written in GBK, the encoding the help window reads.
    void writeHelp(const QStringList& lines) {
        ASSERT_TRUE(sys::writeGbkLines(path(QStringLiteral("help.doc")), lines));
    }
    static QStringList filler(int count) {
        QStringList lines;
        for (int i = 1; i <= count; ++i) {
            lines << QStringLiteral("第%1行说明文字").arg(i);
        }
        return lines;
    }
    static int visibleLines(const w_help& w) {
        // Whole lines that fit in the viewport: its height divided by the font's line spacing,
        // rounded down.
        return w.rte_1.viewport()->height() / QFontMetrics(w.rte_1.font()).lineSpacing();
    }
};

TEST_F(HelpTest, ShowsTheFirstLineThatHoldsTheKey) {
    struct Case {
        const char* what;
        QStringList lines;
        QString key;
        int line;  // the line selected
    };
    QStringList twice = filler(60);
    twice[2] = QStringLiteral("标题06");
    twice[29] = QStringLiteral("标题06");
    QStringList far = filler(100);
    far[39] = QStringLiteral("标题4");
    QStringList first = filler(30);
    first[0] = QStringLiteral("标题01");
    const Case cases[] = {
        {"a key that heads two lines: the first", twice, QStringLiteral("标题06"), 3},
        {"a topic past line 16", far, QStringLiteral("标题4"), 40},
        {"a topic on the first line", first, QStringLiteral("标题01"), 1},
        {"a key that matches no line: the last line", far, QStringLiteral("标题11"), 100},
        {"a key is not a line that only begins with it", far, QStringLiteral("第4"), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHelp(c.lines);
        Driver d;
        w_help* w = d.open<w_help>(c.key);
        EXPECT_EQ(w->rte_1.selectedLine(), c.line);
        EXPECT_TRUE(w->rte_1.displayOnly());
        const int top = w->rte_1.firstVisibleLine();
        const int shown = visibleLines(*w);
        // A topic within the first 16 lines leaves the view at the top.
        if (c.line <= 16) {
            EXPECT_EQ(top, 1) << "no scrolling for a topic in the first 16 lines";
        }
        if (c.line < 100) {
            EXPECT_EQ(w->rte_1.selectedText(), c.key);
            EXPECT_LE(top, c.line) << "the topic line is in view";
            EXPECT_LT(c.line, top + shown);
        } else {
            EXPECT_EQ(w->rte_1.verticalScrollBar()->value(),
                      w->rte_1.verticalScrollBar()->maximum())
                << "the document stands at its end";
        }
        if (c.line == 40) {
            EXPECT_GT(top, c.line - shown + 1) << "moved 16 lines past the least scrolling";
        }
        ui::close(w);
    }
}

// With no help.doc at all, the window opens empty and shows no box.
TEST_F(HelpTest, MissingFileOpensEmptyWithoutAMessage) {
    Driver d;
    w_help* w = d.open<w_help>(QStringLiteral("标题01"));
    EXPECT_TRUE(w->rte_1.toPlainText().isEmpty());
    EXPECT_TRUE(d.boxes().empty());
    ui::close(w);
}

TEST_F(HelpTest, InstalledHelpHasATopicForEveryKey) {
    QStringList lines;
    // Reads the installed help text from the source tree, so every key the program uses is checked
    // against it.
    ASSERT_TRUE(text::readGbkLines(
        QStringLiteral(DULO_SOURCE_DIR "/client/schema/install-files/help.doc"), &lines));
    writeHelp(lines);
    for (const char* key :
         {"标题01", "标题4", "标题5", "标题06", "标题07", "标题08", "标题10", "标题11"}) {
        Driver d;
        w_help* w = d.open<w_help>(QString::fromUtf8(key));
        EXPECT_EQ(w->rte_1.selectedText(), QString::fromUtf8(key));
        // Each topic line must come before the last line, so some text follows it.
        EXPECT_LT(w->rte_1.selectedLine(), w->rte_1.lineCount())
            << key << ": the topic has text below it";
        ui::close(w);
    }
}

}  // namespace
}  // namespace dulo::client::testing
