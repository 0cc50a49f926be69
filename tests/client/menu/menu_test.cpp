// The main menu: every item with its caption, shortcut and gate, what each command opens, the
// administrator's gates, the opening-stock gate and quitting.

#include "client/app/w_about.h"
#include "client/app/w_help.h"
#include "tests/client/menu/menu_fixture.h"

namespace dulo::client::testing {
namespace {

using ui::testing::Driver;

// Every item as "group/item caption [shortcut] (disabled)", in menu order.
void walk(const ui::MenuItem& item, const QString& path, QStringList* out) {
    // The walk is depth-first: each child's line comes before its own children's lines. The path
    // prefix grows one level per call, which gives lines such as "m_stmng/m_backst/m_backstin
    // 退货入库单".
    for (const ui::MenuItem* child : item.items()) {
        QString line = path + child->name() + QStringLiteral(" ") + child->text();
        // An item without a shortcut gets no brackets. Only the help index item carries one, shown
        // as " [F1]".
        if (!child->shortcut().isEmpty()) {
            line += QStringLiteral(" [") + child->shortcut().toString() + QStringLiteral("]");
        }
        if (!child->enabled()) {
            line += QStringLiteral(" (disabled)");
        }
        *out << line;
        // Recursing on a leaf adds nothing because its items() list is empty, so the walk ends
        // there.
        walk(*child, path + child->name() + QStringLiteral("/"), out);
    }
}

class MenuTest : public MenuFixture {};

TEST_F(MenuTest, EveryItemWithItsCaptionShortcutAndOrder) {
    m_main_menu menu;
    QStringList items;
    walk(menu, QString(), &items);
    const QStringList expected = {
        QStringLiteral("m_archi 基本资料"),
        QStringLiteral("m_archi/m_empmng 员工编码管理"),
        QStringLiteral("m_archi/m_storemng 仓库编码管理"),
        QStringLiteral("m_archi/m_mtrlmng 货品编码管理"),
        QStringLiteral("m_archi/m_产品定额管理 产品定额管理"),
        QStringLiteral("m_stmng 仓库业务"),
        QStringLiteral("m_stmng/m_待处理业务 待处理业务"),
        QStringLiteral("m_stmng/m_stin 货品入库单"),
        QStringLiteral("m_stmng/m_stout 货品出库单"),
        QStringLiteral("m_stmng/m_backst 货品退货"),
        QStringLiteral("m_stmng/m_backst/m_backstin 退货入库单"),
        QStringLiteral("m_stmng/m_backst/m_backstout 退货出库单"),
        QStringLiteral("m_stmng/m_- -"),
        QStringLiteral("m_stmng/m_stbrs 货品借调"),
        QStringLiteral("m_stmng/m_stbrs/m_stbrsout 借调出库单"),
        QStringLiteral("m_stmng/m_stbrs/m_stbrsin 返还入库单"),
        QStringLiteral("m_stmng/m_-2 -"),
        QStringLiteral("m_stmng/m_stcheck 货品盘点单"),
        QStringLiteral("m_stmng/m_库存商品调拨 库存商品调拨"),
        QStringLiteral("m_查询统计 查询统计"),
        QStringLiteral("m_查询统计/m_单据查询 单据查询"),
        QStringLiteral("m_查询统计/m_库存查询 库存查询"),
        QStringLiteral("m_查询统计/m_-3 -"),
        QStringLiteral("m_查询统计/m_单据统计 单据统计"),
        QStringLiteral("m_辅助功能 辅助功能"),
        QStringLiteral("m_辅助功能/m_库存限量管理 库存限量管理"),
        QStringLiteral("m_辅助功能/m_库存限量管理/m_库存限量设置 库存限量设置"),
        QStringLiteral("m_辅助功能/m_库存限量管理/m_库存上限报警 库存上限报警"),
        QStringLiteral("m_辅助功能/m_库存限量管理/m_库存下限报警 库存下限报警"),
        QStringLiteral("m_辅助功能/m_材料定额计算 材料定额计算"),
        QStringLiteral("m_系统维护 系统维护"),
        QStringLiteral("m_系统维护/m_操作密码设置 操作密码设置"),
        QStringLiteral("m_系统维护/m_系统工作日志 系统工作日志"),
        QStringLiteral("m_系统维护/m_数据备份 数据备份"),
        QStringLiteral("m_系统维护/m_数据恢复 数据恢复"),
        QStringLiteral("m_系统维护/m_-4 -"),
        QStringLiteral("m_系统维护/m_期初库存设置 期初库存设置"),
        QStringLiteral("m_系统维护/m_系统初始化设置 系统初始化设置"),
        QStringLiteral("m_帮助 帮助"),
        QStringLiteral("m_帮助/m_helpindex DULO帮助\tF1 [F1]"),
        QStringLiteral("m_帮助/m_search 功能说明 (disabled)"),
        QStringLiteral("m_帮助/m_dash4 -"),
        QStringLiteral("m_帮助/m_aboutquickapp 关于..."),
        QStringLiteral("m_quit 退出系统"),
    };
    // Comparing the two lists checks both count and order, so an added, moved, renamed or
    // re-captioned item fails the test.
    EXPECT_EQ(items, expected);
    // A caption of "-" alone does not prove that an item is a separator, so each separator is also
    // checked by name through isSeparator().
    for (const char* separator : {"m_-", "m_-2", "m_-3", "m_-4", "m_dash4"}) {
        EXPECT_TRUE(menu.item(QString::fromUtf8(separator))->isSeparator()) << separator;
    }
}

TEST_F(MenuTest, CommandsOpenTheirWindowsWithTheirParameters) {
    Driver d;
    // The administrator is used here so that no gated item blocks a command.
    w_main_window* frame = openAsAdministrator(d);
    ASSERT_TRUE(ui::isValid(frame));
    struct Case {
        const char* item;
        const char* opens;
    };
    const Case cases[] = {
        {"m_empmng", "w_emp_mng"},
        {"m_storemng", "w_stcode_mng"},
        {"m_mtrlmng", "w_mtrl_mng"},
        {"m_产品定额管理", "w_prd_list"},
        {"m_待处理业务", "w_curr_bill_list"},
        {"m_stin", "w_public_bill(01) in the frame"},
        {"m_stout", "w_public_bill(02) in the frame"},
        {"m_backstin", "w_public_bill(03) in the frame"},
        {"m_backstout", "w_public_bill(04) in the frame"},
        {"m_stbrsout", "w_public_bill(05) in the frame"},
        {"m_stbrsin", "w_public_bill(06) in the frame"},
        {"m_stcheck", "w_public_bill(07) in the frame"},
        {"m_库存商品调拨", "w_public_bill(08) in the frame"},
        {"m_单据查询", "w_qury_bill"},
        {"m_库存查询", "w_store_query"},
        {"m_单据统计", "w_bill_collect"},
        {"m_库存限量设置", "w_set_store_limit"},
        {"m_库存上限报警", "w_store_alarm(qntty_up)"},
        {"m_库存下限报警", "w_store_alarm(qntty_down)"},
        {"m_材料定额计算", "w_prd_mtrl_cmpt"},
        {"m_操作密码设置", "w_edit_pwsd"},
        {"m_系统工作日志", "w_loginfo_list"},
        {"m_期初库存设置", "w_init_store"},
        {"m_系统初始化设置", "w_sys_arg_set"},
    };
    // The list is cleared before every click, so each command must record exactly one window, with
    // its parameter and parent as expected.
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_TRUE(d.click(*frame->menu(), QString::fromUtf8(c.item))) << c.item;
        EXPECT_EQ(opened, QStringList{QString::fromUtf8(c.opens)}) << c.item;
    }
    // click returns false for the disabled m_search item, so its command never runs.
    EXPECT_FALSE(d.click(*frame->menu(), QStringLiteral("m_search"))) << "功能说明 does nothing";
    // None of the commands in the list raises a message box.
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(MenuTest, HelpAboutAndQuit) {
    Driver d;
    w_main_window* frame = openAsAdministrator(d);
    ASSERT_TRUE(ui::isValid(frame));
    QString topic;
    // The handler records the string parameter of the help window's message and closes the window,
    // so the F1 path can return.
    d.onResponse<w_help>([&topic](w_help& w) {
        topic = ui::message().stringParm;
        ui::close(&w);
    });
    // F1 goes to the frame rather than to the menu item, which tests that the item's key binding
    // is reached from the frame.
    d.shortcut(*frame, QKeySequence(Qt::Key_F1));
    EXPECT_EQ(topic, QStringLiteral("标题01"));

    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_aboutquickapp")));
    w_about* about = ui::findWindow<w_about>();
    ASSERT_NE(about, nullptr);
    // A second choice has to find the window already open, so the pointer stays the same.
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_aboutquickapp")));
    EXPECT_EQ(ui::findWindow<w_about>(), about) << "a second choice brings the same window";

    // Quitting closes the frame and the About window with it, records a logout time in
    // curr_online_op and writes dulo.dat in the test folder.
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_quit")));
    EXPECT_FALSE(ui::isValid(frame));
    EXPECT_FALSE(ui::isValid(about)) << "About goes with the frame, so the program can end";
    EXPECT_TRUE(scalar(QStringLiteral("SELECT logout_dt FROM curr_online_op")).isValid());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("dulo.dat"))));
}

TEST_F(MenuTest, OnlyTheAdministratorKeepsTheAdministratorsItems) {
    // Operator 5 is an ordinary operator, against whom the administrator is compared.
    addOperator(5, QStringLiteral("张三"), QStringLiteral("PW"));
    const QStringList administrators = {
        QStringLiteral("m_archi"),        QStringLiteral("m_empmng"),
        QStringLiteral("m_storemng"),     QStringLiteral("m_mtrlmng"),
        QStringLiteral("m_产品定额管理"), QStringLiteral("m_库存限量设置"),
        QStringLiteral("m_数据备份"),     QStringLiteral("m_数据恢复"),
        QStringLiteral("m_期初库存设置"), QStringLiteral("m_系统初始化设置")};
    struct Case {
        QString name;
        QString password;
        bool administrator;
    };
    for (const Case& c :
         {Case{QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword), true},
          Case{QStringLiteral("张三"), QStringLiteral("PW"), false}}) {
        SCOPED_TRACE(c.name.toStdString());
        // curr_online_op is emptied before each login, so the second case does not start with the
        // first case's online row.
        exec(QStringLiteral("DELETE FROM curr_online_op"));
        Driver d;
        w_main_window* frame = openFrame(d, c.name, c.password);
        ASSERT_TRUE(ui::isValid(frame));
        QStringList items;
        walk(*frame->menu(), QString(), &items);
        for (const QString& line : items) {
            // The item name is recovered from a walk line. For example,
            // "m_stmng/m_backst/m_backstin 退货入库单" becomes "m_stmng/m_backst/m_backstin" at the
            // first space, then "m_backstin" after the last slash.
            const QString name = line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('/'), -1);
            const ui::MenuItem* item = frame->menu()->item(name);
            if (item->isSeparator()) {
                continue;
            }
            // m_search is never usable. The listed administrator items are usable only when the
            // administrator is logged in.
            const bool expected = name != QLatin1String("m_search") &&
                                  (c.administrator || !administrators.contains(name));
            EXPECT_EQ(item->usable(), expected) << name.toStdString();
        }
        // The frame is closed so the next case opens a fresh one.
        ui::close(frame);
    }
}

TEST_F(MenuTest, AdministratorsCommandsTestTheOperatorWhenTheyRun) {
    addOperator(5, QStringLiteral("张三"), QStringLiteral("PW"));
    Driver d;
    w_main_window* frame = openFrame(d, QStringLiteral("张三"), QStringLiteral("PW"));
    ASSERT_TRUE(ui::isValid(frame));
    // The frame's own administrator list is extended with the four archive items, so both sources
    // are checked.
    for (const QString& name :
         w_main_window::administratorItems() +
             QStringList{QStringLiteral("m_empmng"), QStringLiteral("m_storemng"),
                         QStringLiteral("m_mtrlmng"), QStringLiteral("m_产品定额管理")}) {
        ui::MenuItem* item = frame->menu()->item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        // A greyed item takes neither click nor key: its command is raised as if it had been
        // reached all the same.
        emit item->clicked();
    }
    // None of these commands opens a window, asks a question or leaves sqlca disconnected for the
    // ordinary operator.
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(d.boxes().empty()) << "not even the backup question";
    EXPECT_TRUE(sqlca().isConnected());
}

TEST_F(MenuTest, OpeningStockOnlyWhileNoBillIsPosted) {
    Driver d;
    w_main_window* frame = openAsAdministrator(d);
    ASSERT_TRUE(ui::isValid(frame));
    // A single bill row is enough to block the opening-stock setting.
    exec(QStringLiteral(
        "INSERT INTO bill (bi_no, bt_id, bi_status) VALUES ('0100000001', '01', 3)"));
    // The one expected box is answered with button 1.
    d.answerBoxes({1});
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_期初库存设置")));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(d.boxes()[0].text, QStringLiteral("已有单据过账,无法进行期初库存设置"));
    EXPECT_TRUE(opened.isEmpty()) << "a bill copied back for viewing counts too";

    // Once the bill table is empty, the same command opens w_init_store. boxes() still holds only
    // the earlier box, so no new box appeared.
    exec(QStringLiteral("DELETE FROM bill"));
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_期初库存设置")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("w_init_store")});
    EXPECT_EQ(d.boxes().size(), 1u);
}

}  // namespace
}  // namespace dulo::client::testing
