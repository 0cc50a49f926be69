// Bills by the keyboard alone, in a frame with the main menu as the program has it: the menu
// opened with Alt, the header's lists chosen with the arrow keys, the lines typed, Tab on to
// 单据过账 and Space to post; Ctrl+F4 closes the sheet. And the first click on 关闭窗口 after a
// click into a list closes the bill.

#include <QApplication>

#include "client/app/window_catalog.h"
#include "client/bills/bills_windows.h"
#include "client/menu/m_main_menu.h"
#include "tests/client/bills/bill_fixture.h"

namespace dulo::client::testing {
namespace {

// The frame the menu opens the bill sheets in.
class w_keys_frame : public ui::Window {
  public:
    w_keys_frame()
        : Window({.kind = ui::WindowKind::MdiFrame,
                  .title = QStringLiteral("dulo"),
                  .width = 3600,
                  .height = 2400}) {
        setMenu(&menu);
    }
    m_main_menu menu;
};

class BillKeys : public BillDatabase {
  protected:
    void SetUp() override {
        BillDatabase::SetUp();
        registerBillWindows(application->windows());
        exec("INSERT INTO operators (op_id, op_name) VALUES (7, '张三')");
        // Rights on both stores: a transfer takes goods out of the one and into the other.
        exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, 7, '001'), (2, 7, '002')");
        // Enough on hand and lent out for every kind that takes goods away.
        exec(
            "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES "
            "('A00001', '001', 100, 100), ('A00002', '001', 100, 100), "
            "('A00001', '002', 100, 0), ('A00002', '002', 100, 0)");
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    static bool focusIn(QWidget& w) {
        return focus() && (focus() == &w || w.isAncestorOf(focus()));
    }

    // The stock row as "on hand/lent out".
    QString stockOf(const char* goods, const char* store) {
        const db::Values key{QString::fromLatin1(goods), QString::fromLatin1(store)};
        auto number = [&](const char* column) {
            return QString::number(
                value(QStringLiteral("SELECT %1 FROM mtrl_store WHERE mtrl_id = ? AND sc_id = ?")
                          .arg(QLatin1String(column)),
                      key)
                    .toDouble());
        };
        return number("ms_qntty") + QLatin1Char('/') + number("tg_qntty");
    }
};

// Opens the kind's bill from the menu bar by keys: Alt, over to 仓库业务, down its list.
void openByKeys(ui::testing::Driver& d, const std::vector<int>& path) {
    d.pressKey(Qt::Key_Alt);
    d.pressKey(Qt::Key_Right);
    d.pressKey(Qt::Key_Down);
    for (int k : path) {
        d.pressKey(k);
    }
    d.pressKey(Qt::Key_Return);
}

TEST_F(BillKeys, EachKindIsEnteredAndPostedByTheKeyboardAlone) {
    using K = Qt::Key;
    struct Case {
        const char* kind;
        std::vector<int> menuPath;  // from 待处理业务, the first entry of 仓库业务
        const char* store001;       // stock of A00001 in 001 afterwards, "on hand/lent out"
        const char* store002;
    };
    const Case cases[] = {
        {"01", {K::Key_Down}, "105/100", "100/0"},
        {"02", {K::Key_Down, K::Key_Down}, "95/100", "100/0"},
        {"03", {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Right}, "105/100", "100/0"},
        {"04",
         {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Right, K::Key_Down},
         "95/100",
         "100/0"},
        {"05",
         {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Right},
         "95/105",
         "100/0"},
        {"06",
         {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Right, K::Key_Down},
         "105/95",
         "100/0"},
        {"07",
         {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down},
         "105/100",
         "100/0"},
        {"08",
         {K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Down},
         "105/100",
         "95/0"},
    };
    ui::testing::Driver d;
    auto* frame = d.open<w_keys_frame>();
    ASSERT_NE(frame, nullptr);
    d.idle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        exec(
            "UPDATE mtrl_store SET ms_qntty = 100, tg_qntty = CASE sc_id WHEN '001' THEN 100 "
            "ELSE 0 END");
        const QString kind = QString::fromLatin1(c.kind);
        openByKeys(d, c.menuPath);
        auto* w = ui::findWindow<w_public_bill>();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->lparm, kind);
        const QString bino = w->curr_bino;

        // The window starts on 关闭窗口; Tab goes into the header.
        d.pressKey(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(w->dw_1));
        for (int i = 0; i < 10 && focusIn(w->dw_1); ++i) {
            const QString column = w->dw_1.getColumnName();
            if (column == QLatin1String("bi_dept") && kind == QLatin1String("08")) {
                // The issuing store, chosen in its opened list: the last one, 备件库.
                d.pressKey(Qt::Key_Down, Qt::AltModifier);
                d.pressKey(Qt::Key_End);
                d.pressKey(Qt::Key_Return);
            } else if (column == QLatin1String("bi_dept") || column == QLatin1String("sc_id")) {
                d.pressKey(Qt::Key_Down);  // the first entry: 生产部 / 总库
            } else if (column == QLatin1String("bi_rmk")) {
                d.typeAtFocus(QStringLiteral("keys"));
            }
            d.pressKey(Qt::Key_Tab);
        }
        // Past the header's last field: 单据过账, 单据打印, then the lines.
        EXPECT_EQ(focus(), &w->cb_save);
        d.pressKey(Qt::Key_Tab);
        EXPECT_EQ(focus(), &w->cb_print);
        d.pressKey(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(w->dw_2));
        for (const char* goods : {"A00001", "A00002"}) {
            ASSERT_EQ(w->dw_2.getColumnName(), QStringLiteral("mtrl_id"));
            d.typeAtFocus(QString::fromLatin1(goods));
            d.pressKey(Qt::Key_Tab);  // the code opens the line's unit and quantity
            ASSERT_EQ(w->dw_2.getColumnName(), QStringLiteral("bd_units"));
            d.pressKey(Qt::Key_Tab);
            ASSERT_EQ(w->dw_2.getColumnName(), QStringLiteral("bd_qntty"));
            d.typeAtFocus(QStringLiteral("5"));
            d.pressKey(Qt::Key_Tab);
            if (kind == QLatin1String("01")) {
                ASSERT_EQ(w->dw_2.getColumnName(), QStringLiteral("bd_uprice"));
                d.typeAtFocus(QStringLiteral("3"));
                d.pressKey(Qt::Key_Tab);
            }
            // The two extra fields, then the next line's code.
            d.pressKey(Qt::Key_Tab);
            d.pressKey(Qt::Key_Tab);
        }
        EXPECT_EQ(lines(bino).size(), 2);
        // On through the blank lines and the other controls, round to 单据过账.
        for (int i = 0; i < 200 && focus() != &w->cb_save; ++i) {
            d.pressKey(Qt::Key_Tab);
        }
        ASSERT_EQ(focus(), &w->cb_save);
        d.clearBoxes();
        d.answerBoxes({1});
        d.pressKey(Qt::Key_Space);
        EXPECT_EQ(boxTexts(d),
                  QStringList({QStringLiteral(
                      "提示/草稿单据一旦存盘,就不能再作修改了.\n    您真的要存盘吗?")}));
        EXPECT_EQ(value("SELECT count(*) FROM bill_detail WHERE bi_no = ?", {bino}).toInt(), 2);
        EXPECT_EQ(stockOf("A00001", "001"), QString::fromLatin1(c.store001));
        EXPECT_EQ(stockOf("A00001", "002"), QString::fromLatin1(c.store002));
        EXPECT_EQ(value("SELECT bi_rmk FROM bill WHERE bi_no = ?", {bino}).toString(), "keys");

        // Ctrl+F4 closes the sheet as its control menu does, also from a field of the header's
        // that would take the key for itself: the next bill's number goes back.
        ASSERT_TRUE(ui::isValid(w));
        const QString next = w->curr_bino;
        d.pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(focusIn(w->dw_1));
        d.pressKey(Qt::Key_F4, Qt::ControlModifier);
        d.idle();
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_EQ(nextBino(c.kind), next);
    }
}

// Ctrl+F4 while a header value is still being typed: the value is taken as Tab takes it, then the
// sheet closes as it always does: a new bill without lines gives its number back, a pending bill
// with a line stays pending with the value. No box either way.
TEST_F(BillKeys, CtrlF4WhileAHeaderValueIsBeingTypedTakesItAndCloses) {
    ui::testing::Driver d;
    auto* frame = d.open<w_keys_frame>();
    ASSERT_NE(frame, nullptr);
    d.idle();
    pendingBill(QStringLiteral("0100000005"), {QStringLiteral("A00001")});
    setNextBino("01", "0100000006");
    for (const bool pending : {false, true, false}) {
        SCOPED_TRACE(pending ? "pending, with a line" : "new, empty");
        if (pending) {
            d.openSheet<w_public_bill>(QStringLiteral("010100000005"), frame);
        } else {
            openByKeys(d, {Qt::Key_Down});
        }
        auto* w = ui::findWindow<w_public_bill>();
        ASSERT_NE(w, nullptr);
        const QString bino = w->curr_bino;
        d.pressKey(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(w->dw_1));
        for (int i = 0; i < 10 && w->dw_1.getColumnName() != QLatin1String("bi_dept"); ++i) {
            d.pressKey(Qt::Key_Tab);
        }
        ASSERT_EQ(w->dw_1.getColumnName(), QStringLiteral("bi_dept"));
        d.typeAtFocus(QStringLiteral("xyz"));
        d.pressKey(Qt::Key_F4, Qt::ControlModifier);
        d.idle();
        EXPECT_FALSE(ui::isValid(w));
        EXPECT_TRUE(d.boxes().empty()) << qPrintable(boxTexts(d).join(u';'));
        if (pending) {
            EXPECT_EQ(rows("SELECT bi_no, bi_status, bi_dept FROM curr_bill"),
                      QStringList({QStringLiteral("0100000005|0|xyz")}));
            EXPECT_EQ(lines(bino).size(), 1);
        } else {
            EXPECT_EQ(headers(), QStringList({"0100000005|0"}));
            EXPECT_EQ(nextBino("01"), bino);
        }
    }
}

// A click into the transfer's issuing store opens its list; the first click on 关闭窗口 then
// closes the bill, the list with it, and gives the number back.
TEST_F(BillKeys, TheFirstClickOnCloseAfterAClickIntoTheStoreListCloses) {
    ui::testing::Driver d;
    auto* frame = d.open<w_keys_frame>();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(d.click(frame->menu, QStringLiteral("m_库存商品调拨")));
    auto* w = ui::findWindow<w_public_bill>();
    ASSERT_NE(w, nullptr);
    const QString bino = w->curr_bino;
    d.clickCell(w->dw_1, 1, QStringLiteral("bi_dept"));
    auto* list = qobject_cast<QComboBox*>(w->dw_1.editor());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->view()->isVisible()) << "the first click opens the list";
    d.click(w->cb_exit);
    d.idle();
    EXPECT_FALSE(ui::isValid(w));
    EXPECT_EQ(nextBino("08"), bino);
    EXPECT_TRUE(headers().isEmpty());
}

}  // namespace
}  // namespace dulo::client::testing
