// The administration windows as the main menu opens them, and a whole session: the
// administrator makes an operator and gives him two stores, the operator logs in with the
// initial password and changes it, and the work log shows both logins.

#include "client/admin/admin_windows.h"
#include "client/admin/w_check_old_pwsd.h"
#include "client/admin/w_edit_pwsd.h"
#include "client/admin/w_loginfo_list.h"
#include "client/admin/w_set_right.h"
#include "client/admin/w_sys_arg_set.h"
#include "client/app/operators_online.h"
#include "client/bills/posting.h"
#include "client/menu/m_main_menu.h"
#include "runtime/ui/menu.h"
#include "tests/client/app/shell_fixture.h"
#include "tests/support/engine.h"
#include "tests/support/entry.h"

#include <QElapsedTimer>

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

class AdminApplication : public Application {
  public:
    AdminApplication() { registerAdminWindows(windows()); }
    ui::Menu* createMainMenu() override { return new m_main_menu; }
};

class AdminSession : public ShellFixture {
  protected:
    std::unique_ptr<Application> makeApplication() override {
        return std::make_unique<AdminApplication>();
    }
    void SetUp() override {
        ShellFixture::SetUp();
        exec(
            QStringLiteral("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库'), "
                           "('002', '备件库'), ('003', '成品库')"));
    }
};

TEST_F(AdminSession, TheMenuOpensEachWindowOfItsItem) {
    ui::testing::Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    ui::Menu& menu = *frame->menu();
    struct Item {
        const char* item;
        std::function<ui::Window*()> find;
        ui::WindowKind kind;
    };
    const Item items[] = {
        {"m_操作密码设置", [] { return ui::findWindow<w_edit_pwsd>(); }, ui::WindowKind::Popup},
        {"m_系统工作日志", [] { return ui::findWindow<w_loginfo_list>(); }, ui::WindowKind::Popup},
        {"m_系统初始化设置", [] { return ui::findWindow<w_sys_arg_set>(); },
         ui::WindowKind::TopLevel},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.item);
        ASSERT_TRUE(d.click(menu, QString::fromUtf8(i.item)));
        ui::Window* w = i.find();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind(), i.kind);
        ui::close(w);
    }
}

TEST_F(AdminSession, AnOperatorIsMadeGivenStoresLogsInAndChangesHisPassword) {
    {
        ui::testing::Driver d;
        w_main_window* frame =
            openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
        ASSERT_TRUE(ui::isValid(frame));
        ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_操作密码设置")));
        auto* w = ui::findWindow<w_edit_pwsd>();
        ASSERT_NE(w, nullptr);
        d.typeCell(w->dw_1, 1, "op_name", QStringLiteral("王五"));
        d.onResponse<w_set_right>([&](w_set_right& r) {
            d.choose(r.ddlb_1, QStringLiteral("王五"));
            d.doubleClick(r.lb_1, 1);
            d.doubleClick(r.lb_1, 3);
            d.click(r.cb_1);
        });
        d.click(w->cb_right);
        d.click(w->cb_1);
        ui::close(frame);  // logs out
    }
    EXPECT_TRUE(storeRight(sqlca(), QStringLiteral("王五"), QStringLiteral("001")));
    EXPECT_FALSE(storeRight(sqlca(), QStringLiteral("王五"), QStringLiteral("002")));
    EXPECT_TRUE(storeRight(sqlca(), QStringLiteral("王五"), QStringLiteral("003")));

    {
        ui::testing::Driver d;
        w_main_window* frame = openFrame(d, QStringLiteral("王五"), QStringLiteral("qjv"));
        ASSERT_TRUE(ui::isValid(frame)) << "the initial password logs him in";
        ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_操作密码设置")));
        auto* w = ui::findWindow<w_edit_pwsd>();
        ASSERT_NE(w, nullptr);
        d.onResponse<w_check_old_pwsd>([&](w_check_old_pwsd& c) {
            d.type(c.sle_1, QStringLiteral("qjv"));
            d.click(c.cb_1);
        });
        d.answerBoxes({1});
        d.typeCell(w->dw_1, 1, "op_pswd", QStringLiteral("WW5"));
        EXPECT_EQ(entryAt(d.boxes(), 0).text, "新密码更改成功");
        d.click(w->cb_1);

        ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_系统工作日志")));
        auto* log = ui::findWindow<w_loginfo_list>();
        ASSERT_NE(log, nullptr);
        QStringList names;
        for (int row = 1; row <= log->dw_1->rowCount(); ++row) {
            names << log->dw_1->getItemString(row, "op_name") +
                         (log->dw_1->getItem(row, "logout_dt").isNull() ? "" : "/out");
        }
        EXPECT_EQ(names.mid(0, 2), QStringList({"超级用户/out", "王五"}));
        ui::close(log);
        ui::close(frame);
    }
    EXPECT_TRUE(matchOperator(sqlca(), QStringLiteral("王五"), QStringLiteral("WW5")));
    EXPECT_FALSE(matchOperator(sqlca(), QStringLiteral("王五"), QStringLiteral("QJV")));
}

// The network edition's server stops answering: the frame's tick costs the operator its short
// wait and a moment, then one box says the connection is lost; later ticks leave the server
// alone. The operator's next action connects again without a word; when that cannot be done
// the box says so, as a failed connect at the start does.
TEST_F(AdminSession, AServerThatStopsAnsweringIsToldAndTheNextActionConnectsAgain) {
    if (!dulo::testing::onServer()) {
        GTEST_SKIP() << "about the network edition's server";
    }
    ui::testing::Driver d;
    w_main_window* frame =
        openFrame(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(frame));
    const auto openLog = [&] {
        EXPECT_TRUE(d.click(*frame->menu(), QStringLiteral("m_系统工作日志")));
        auto* log = ui::findWindow<w_loginfo_list>();
        const QString first = log ? log->dw_1.store().displayText(1, "op_name") : QString();
        if (log) {
            ui::close(log);
        }
        return first;
    };
    {
        dulo::testing::FrozenServer frozen(sqlca());
        ASSERT_TRUE(frozen.frozen());
        d.answerBoxes({1});
        for (int tick = 1; tick <= 2; ++tick) {
            QElapsedTimer clock;
            clock.start();
            frame->timer();
            // The second tick leaves the server alone: a wait for it would cost over a second.
            EXPECT_LT(clock.elapsed(), tick == 1 ? 4000 : 1000) << tick;
        }
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes().at(0).title, QString());
        EXPECT_EQ(
            d.boxes().at(0).text,
            QStringLiteral("数据库服务器在 2 秒内没有应答，连接已断开，下一次操作时重新连接。"));
    }
    d.clearBoxes();
    EXPECT_EQ(openLog(), QStringLiteral("超级用户"));
    EXPECT_TRUE(d.boxes().empty());
    exec(QStringLiteral("UPDATE curr_online_op SET curr_dt = ?"),
         {QDateTime(QDate(2020, 1, 1), QTime(8, 0))});
    frame->timer();
    EXPECT_GT(scalar(QStringLiteral("SELECT curr_dt FROM curr_online_op WHERE id = ?"),
                     {qint64(a().curr_onlineid)})
                  .toDateTime(),
              QDateTime(QDate(2020, 1, 1), QTime(8, 0)))
        << "the ticks write again";

    // The server ends the session and takes no new one.
    QString database;
    ASSERT_EQ(sqlca().selectInto(QStringLiteral("SELECT current_database()"), {}, {&database}), 0);
    db::Transaction admin;
    dulo::testing::setConnectValues(admin, path(QString()));
    ASSERT_EQ(admin.connect(), 0) << admin.sqlErrText().toStdString();
    QString error;
    ASSERT_TRUE(dulo::testing::allowConnections(database, false, &error)) << error.toStdString();
    const bool ended = dulo::testing::endServerSession(sqlca(), admin);
    d.clearBoxes();
    d.answerBoxes({1});
    if (ended) {
        openLog();
    }
    ASSERT_TRUE(dulo::testing::allowConnections(database, true, &error)) << error.toStdString();
    ASSERT_TRUE(ended) << admin.sqlErrText().toStdString();
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes().at(0).title, QStringLiteral("Cannot Connect to Database"));
    EXPECT_TRUE(d.boxes().at(0).text.startsWith(QStringLiteral("无法重新连接数据库服务器：")))
        << d.boxes().at(0).text.toStdString();

    // The server takes connections again: once the busy time since the failed attempt has
    // passed (none here), the next action connects.
    const int busy = sqlca().busyTimeout();
    sqlca().setBusyTimeout(0);
    d.clearBoxes();
    EXPECT_EQ(openLog(), QStringLiteral("超级用户"));
    sqlca().setBusyTimeout(busy);
    EXPECT_TRUE(d.boxes().empty());
    ui::close(frame);
}

}  // namespace
}  // namespace dulo::client::testing
