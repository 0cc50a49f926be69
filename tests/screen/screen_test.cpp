// The operator's screen: every window of the main menu opened as the administrator on a real
// X server and checked for what an operator would see wrong (a window off its place, a control
// outside its window, a cut caption, field text or heading, an editor showing another value
// than its cell, a print preview without a page, Qt's own texts in English), then a short day's
// work through the same driver. Pictures go to $DULO_SCREENSHOTS when it is set.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "client/admin/admin_windows.h"
#include "client/bills/bills_windows.h"
#include "client/bills/w_public_bill.h"
#include "client/codes/codes_windows.h"
#include "client/codes/w_mtrl_choose.h"
#include "client/lists/lists_windows.h"
#include "client/lists/w_bill_collect.h"
#include "client/lists/w_qury_bill.h"
#include "client/menu/m_main_menu.h"
#include "client/printing/w_dw_print_preview.h"
#include "client/products/products_windows.h"
#include "client/products/w_prd_detail.h"
#include "client/products/w_prd_list.h"
#include "client/stock/stock_windows.h"
#include "client/stock/w_store_query.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/paintrecorder.h"
#include "runtime/ui/treeview.h"
#include "tests/client/app/shell_fixture.h"
#include "tests/client/codes/fixture.h"
#include "tests/screen/screen.h"
#include "tests/screen/survey.h"
#include "tests/support/screenshots.h"

namespace dulo::client::testing {
namespace {

class ScreenApplication : public Application {
  public:
    ScreenApplication() {
        registerCodesWindows(windows());
        registerStockWindows(windows());
        registerBillWindows(windows());
        registerListWindows(windows());
        registerAdminWindows(windows());
        registerBillCollect(windows());
        registerProductWindows(windows());
    }
    ui::Menu* createMainMenu() override { return new m_main_menu; }
};

// The driver of the pass: while a survey runs, every response window that opens is handed to
// it and closed, and boxes get their default button (noted, as the operator would read them).
class ScreenDriver : public ui::testing::Driver {
  public:
    std::function<void(ui::Window&)> surveyResponse;
    QStringList boxesSeen;

    void response(ui::Window& w) override {
        if (!surveyResponse) {
            Driver::response(w);
            return;
        }
        surveyResponse(w);
        if (ui::isValid(&w)) {
            ui::close(&w);
        }
    }
    int messageBox(const ui::BoxRequest& box) override {
        if (!surveyResponse) {
            return Driver::messageBox(box);
        }
        boxesSeen << box.title + QStringLiteral(": ") + box.text;
        return box.defaultButton;
    }
};

QString nameOf(ui::Window& w) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w.metaObject()->className()).section(QStringLiteral("::"), -1),
             w.title());
}

class ScreenPass : public ShellFixture {
  protected:
    void SetUp() override {
        if (!screen::onScreen()) {
            GTEST_SKIP() << "no X display: scripts/screen.sh runs this pass under Xvfb";
        }
        ShellFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        for (const char* file : {"back.bmp", "flash.bmp", "help.doc"}) {
            QFile::copy(QStringLiteral(DULO_SOURCE_DIR "/client/schema/install-files/") +
                            QLatin1String(file),
                        path(QLatin1String(file)));
        }
        // A small works: two classes of goods, two stores, two employees, the administrator's
        // right on both stores, stock under and over its limits, a product with one material.
        exec(
            "INSERT INTO mtrl_class (mc_id, mc_name, mc_level, mc_order) VALUES "
            "(1, '原料', 2, 1), (2, '成品', 2, 2)");
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units, mtrl_mcid, "
            "mtrl_unitsf, mtrl_convdig) VALUES "
            "('A00001', '圆钢', 'φ20', '根', 1, '捆', 12), "
            "('A00002', '螺丝', 'M6×20', '个', 1, '盒', 100), "
            "('P00001', '机床', 'C6140', '台', 2, NULL, NULL)");
        exec(
            "INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00001', 2.4, 2.5), "
            "('A00002', 0.1, 0.12)");
        exec("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '总库'), ('002', '备件库')");
        exec(
            "INSERT INTO employee_coding (emp_id, emp_name, emp_sex, emp_duty, emp_dept) VALUES "
            "('001', '王主管', '男', '主管', '生产部'), ('002', '李芳', '女', '职员', '供应部')");
        const qint64 admin =
            scalar(QStringLiteral("SELECT op_id FROM operators WHERE op_name = '超级用户'"))
                .toLongLong();
        exec("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (1, ?, '001'), (2, ?, '002')",
             {admin, admin});
        exec(
            "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty, qntty_up, qntty_down, "
            "uprice) VALUES ('A00001', '001', 5, 5, 50, 10, 2.4), "
            "('A00002', '001', 1200, 1200, 1000, 100, 0.1)");
        // A posted goods-received bill, its lines with a batch and a production date as the store
        // keepers write them, so that the lists and statistics of posted bills show rows.
        exec(
            "INSERT INTO bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_handle, sc_handle, "
            "bi_master, sc_master, bi_operator, bi_rmk, bi_status) VALUES ('0100000001', '01', "
            "'2026-12-01', '001', '供应部', '李芳', '李芳', '王主管', '王主管', '超级用户', "
            "'月初进货', 1)");
        exec(
            "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice, "
            "bd_fj1, bd_fj2) VALUES ('0100000001', 1, 'A00001', '捆', 2, 30, 'B2026-1201', "
            "'2026-11-28'), ('0100000001', 2, 'A00002', '个', 1200, 0.1, 'L0457', '2026-11-30')");
        exec("INSERT INTO product (prd_id, prd_qntty) VALUES ('P00001', 1)");
        exec(
            "INSERT INTO product_detail (prd_id, mtrl_id, prd_mtrl_qntty) VALUES "
            "('P00001', 'A00002', 8)");
        screen::takeWarnings();  // the start's own, before any window
    }

    std::unique_ptr<Application> makeApplication() override {
        return std::make_unique<ScreenApplication>();
    }

    // Waits for the window manager to show the window and make it the active one, as the
    // operator waits for it before he looks.
    static void showUp(ScreenDriver& d, ui::Window& w) {
        d.idle();
        QWidget* top = w.host()->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(top))
            << nameOf(w).toStdString() << " never showed";
        EXPECT_TRUE(QTest::qWaitForWindowActive(top))
            << nameOf(w).toStdString() << " never became active";
        d.idle();
    }

    // The picture of the whole screen while the window shows, when pictures are asked for.
    void picture(ScreenDriver& d, const QString& name) {
        if (qEnvironmentVariable("DULO_SCREENSHOTS").isEmpty()) {
            return;
        }
        d.idle();
        const QString test =
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const QString file =
            dulo::testing::screenshotPath(QStringLiteral("%1-%2-%3")
                                              .arg(test)
                                              .arg(++pictures_, 2, 10, QLatin1Char('0'))
                                              .arg(name));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file))
            << file.toStdString();
    }

    // Every finding of the window is a failure that names it.
    void survey(ScreenDriver& d, ui::Window& w) {
        showUp(d, w);
        const QString name =
            QString::fromLatin1(w.metaObject()->className()).section(QStringLiteral("::"), -1);
        picture(d, name);
        QStringList faults = screen::surveyWindow(w);
        for (const QString& warning : screen::takeWarnings()) {
            faults << QStringLiteral("Qt warned: ") + warning;
        }
        for (const QString& fault : faults) {
            ADD_FAILURE() << nameOf(w).toStdString() << ": " << fault.toStdString();
        }
    }

    // Surveys the window, then every print preview its print buttons open (not in a preview,
    // whose print button prints).
    void surveyWithPreviews(ScreenDriver& d, ui::Window& w) {
        survey(d, w);
        if (dynamic_cast<w_dw_print_preview*>(&w) != nullptr) {
            return;
        }
        for (ui::Control* c : w.controls()) {
            auto* button = dynamic_cast<ui::Button*>(c);
            if (!button || !button->isVisible() || !button->isEnabled() ||
                !button->text().contains(QStringLiteral("打印"))) {
                continue;
            }
            SCOPED_TRACE(QStringLiteral("the preview of %1 in %2")
                             .arg(button->text(), nameOf(w))
                             .toStdString());
            int previews = 0;
            d.surveyResponse = [&](ui::Window& r) {
                ++previews;
                surveyWithPreviews(d, r);
            };
            d.click(*button);
            d.idle();
            EXPECT_EQ(previews, 1) << nameOf(w).toStdString() << ": "
                                   << button->text().toStdString() << " showed no preview; boxes: "
                                   << d.boxesSeen.join(QStringLiteral(" | ")).toStdString();
        }
    }

    int pictures_ = 0;
};

// Hands a dialog of Qt's own (no window of the runtime: it runs its own event loop inside the
// click that opens it) to `fn` from that loop once it shows.
template <class D>
class WhenShown : public QObject {
  public:
    explicit WhenShown(std::function<void(D&)> fn) : fn_(std::move(fn)) {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override { qApp->removeEventFilter(this); }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;
    int shown = 0;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<D*>(o)) {
                ++shown;
                QTimer::singleShot(0, this, [this, p = QPointer<D>(dialog)] {
                    if (p) {
                        fn_(*p);
                    }
                });
            }
        }
        return false;
    }

  private:
    std::function<void(D&)> fn_;
};

// English words among texts that should all read Chinese; a name in capitals such as PDF stays
// as it is in Chinese too.
QStringList englishIn(const QStringList& texts) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"));
    QStringList found;
    for (const QString& t : texts) {
        for (auto m = word.globalMatch(QString(t).remove(u'&')); m.hasNext();) {
            found << m.next().captured();
        }
    }
    return found;
}

TEST_F(ScreenPass, EveryWindowOfTheMenuShowsWhole) {
    ScreenDriver d;
    d.onResponse<w_user_login>([&](w_user_login& w) {
        d.choose(w.ddlb_1, QStringLiteral("超级用户"));
        d.typeKeys(w.sle_2, QString::fromLatin1(kAdminPassword));
        survey(d, w);
        d.click(w.cb_ok);
    });
    w_main_window* frame = d.open<w_main_window>();
    ASSERT_TRUE(ui::isValid(frame));
    for (ui::Window* w : ui::openWindows()) {
        survey(d, *w);  // the frame and its background sheet
    }
    // The items that open a window, in the menu's order.
    const char* items[] = {"m_empmng",       "m_storemng",     "m_mtrlmng",      "m_产品定额管理",
                           "m_待处理业务",   "m_stin",         "m_stout",        "m_backstin",
                           "m_backstout",    "m_stbrsout",     "m_stbrsin",      "m_stcheck",
                           "m_库存商品调拨", "m_单据查询",     "m_库存查询",     "m_单据统计",
                           "m_库存限量设置", "m_库存上限报警", "m_库存下限报警", "m_材料定额计算",
                           "m_操作密码设置", "m_系统工作日志", "m_期初库存设置", "m_系统初始化设置",
                           "m_helpindex",    "m_aboutquickapp"};
    for (const char* item : items) {
        const QString name = QString::fromUtf8(item);
        ui::MenuItem* menuItem = frame->menu()->item(name);
        ASSERT_NE(menuItem, nullptr) << item;
        SCOPED_TRACE(QStringLiteral("menu item %1").arg(menuItem->text()).toStdString());
        if (name == QStringLiteral("m_期初库存设置")) {
            exec("DELETE FROM bill");  // opening stock is entered only before the first posting
        }
        const std::vector<ui::Window*> before = ui::openWindows();
        int opened = 0;
        d.surveyResponse = [&](ui::Window& w) {
            ++opened;
            surveyWithPreviews(d, w);
        };
        EXPECT_TRUE(d.click(*frame->menu(), name));
        d.idle();
        for (ui::Window* w : ui::openWindows()) {
            if (std::find(before.begin(), before.end(), w) == before.end()) {
                ++opened;
                surveyWithPreviews(d, *w);
                d.surveyResponse = [&](ui::Window& r) { surveyWithPreviews(d, r); };
                if (ui::isValid(w)) {
                    ui::close(w);
                }
                d.idle();
            }
        }
        d.surveyResponse = nullptr;
        EXPECT_GT(opened, 0) << "no window opened; boxes: "
                             << d.boxesSeen.join(QStringLiteral(" | ")).toStdString();
        d.boxesSeen.clear();
    }
}

// A store keeper's morning: a transfer between the stores with both lines picked from the goods
// picker by a double-click on 货品编码, posted, found in 单据查询 and viewed with both stores, its
// print previewed and the bill seen on the page; then a product's composition opened by a
// double-click in 产品定额管理 and a material typed into it.
TEST_F(ScreenPass, ADaysWorkByDoubleClicks) {
    ScreenDriver d;
    d.onResponse<w_user_login>([&](w_user_login& w) {
        fillLogin(d, w, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    });
    w_main_window* frame = d.open<w_main_window>();
    ASSERT_TRUE(ui::isValid(frame));

    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_库存商品调拨")));
    auto* bill = ui::findWindow<w_public_bill>();
    ASSERT_NE(bill, nullptr);
    const QString bino = bill->curr_bino;
    // The picker answers the goods double-clicked in its tree.
    const auto pick = [&](const QString& label) {
        d.onResponse<w_mtrl_choose>([&d, label, this](w_mtrl_choose& picker) {
            survey(d, picker);
            // The goods hang under their class: a click opens its branch first.
            d.clickItem(picker.tv_1, treeNode(picker.tv_1, QStringLiteral("原料")));
            const long node = treeNode(picker.tv_1, label);
            ASSERT_GT(node, 0) << label.toStdString();
            d.doubleClick(picker.tv_1, node);
            EXPECT_FALSE(ui::isValid(&picker))
                << "the picker did not answer " << label.toStdString();
        });
    };
    pick(QStringLiteral("A00001/圆钢/φ20"));
    d.doubleClickCell(bill->dw_2, 1, QStringLiteral("mtrl_id"));
    pick(QStringLiteral("A00002/螺丝/M6×20"));
    d.doubleClickCell(bill->dw_2, 2, QStringLiteral("mtrl_id"));
    EXPECT_EQ(d.responsesSeen().size(), 3u) << "the goods picker did not open on each line";
    EXPECT_EQ(d.shownCell(bill->dw_2, 1, QStringLiteral("mtrl_id")).text, QStringLiteral("A00001"));
    EXPECT_EQ(d.shownCell(bill->dw_2, 2, QStringLiteral("mtrl_id")).text, QStringLiteral("A00002"));
    d.typeCell(bill->dw_2, 1, QStringLiteral("bd_qntty"), QStringLiteral("2"));
    d.typeCell(bill->dw_2, 2, QStringLiteral("bd_qntty"), QStringLiteral("500"));
    d.chooseCell(bill->dw_1, 1, QStringLiteral("bi_dept"), QStringLiteral("总库"));  // 发货仓库
    d.chooseCell(bill->dw_1, 1, QStringLiteral("sc_id"), QStringLiteral("备件库"));  // 收货仓库
    EXPECT_EQ(d.shownCell(bill->dw_2, 2, QStringLiteral("bd_qntty")).text, QStringLiteral("500"));
    d.clickCell(bill->dw_1, 1,
                QStringLiteral("bi_dept"));  // its drop-down open, as the eye meets it
    EXPECT_EQ(d.shownCell(bill->dw_1, 1, QStringLiteral("bi_dept")).text, QStringLiteral("总库"));
    survey(d, *bill);

    d.answerBoxes({1});  // yes, post it
    d.click(bill->cb_save);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM bill WHERE bi_no = ?"), {bino}).toInt(),
              1)
        << "the bill was not posted";
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT ms_qntty FROM mtrl_store WHERE mtrl_id = 'A00001' AND sc_id = '002'"))
            .toDouble(),
        2.0);
    survey(d, *bill);

    ui::close(bill);
    d.idle();

    // The posted bill looked up in 单据查询 and viewed: its header shows both stores.
    int viewed = 0;
    d.onResponse<w_qury_bill>([&](w_qury_bill& q) {
        int row = 0;
        for (int r = 1; r <= q.dw_1->rowCount(); ++r) {
            if (q.dw_1->getItemString(r, QStringLiteral("bi_no")) == bino) {
                row = r;
            }
        }
        ASSERT_GT(row, 0) << "the posted bill is not listed";
        d.doubleClickCell(q.dw_1, row, QStringLiteral("bi_no"));
        auto* view = ui::findWindow<w_public_bill>();
        ASSERT_NE(view, nullptr) << "the posted bill did not open";
        ++viewed;
        showUp(d, *view);
        EXPECT_EQ(d.shownCell(view->dw_1, 1, QStringLiteral("bi_no")).text, bino);
        EXPECT_EQ(d.shownCell(view->dw_1, 1, QStringLiteral("bi_dept")).text,
                  QStringLiteral("总库"));
        EXPECT_EQ(d.shownCell(view->dw_1, 1, QStringLiteral("sc_id")).text,
                  QStringLiteral("备件库"));
        EXPECT_EQ(d.shownCell(view->dw_2, 2, QStringLiteral("mtrl_id")).text,
                  QStringLiteral("A00002"));
        survey(d, *view);
        // Its print previewed: the page shows the bill.
        int previews = 0;
        d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& preview) {
            ++previews;
            survey(d, preview);  // the page is seen, or the survey says it is not
            EXPECT_TRUE(ui::textIn(ui::paintedTexts(*preview.dw_print.viewport()),
                                   preview.dw_print.viewport()->rect())
                            .contains(bino))
                << "the previewed page does not show the bill number";
            ui::close(&preview);
        });
        d.click(view->cb_print);
        EXPECT_EQ(previews, 1);
        ui::close(view);
        if (ui::isValid(&q)) {  // the list may have closed with the bill it opened
            ui::close(&q);
        }
    });
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_单据查询")));
    EXPECT_EQ(viewed, 1);

    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_产品定额管理")));
    auto* products = ui::findWindow<w_prd_list>();
    ASSERT_NE(products, nullptr);
    showUp(d, *products);
    EXPECT_EQ(d.shownCell(products->dw_1, 1, QStringLiteral("prd_id")).text,
              QStringLiteral("P00001"));
    int compositions = 0;
    d.onResponse<w_prd_detail>([&](w_prd_detail& w) {
        ++compositions;
        showUp(d, w);
        EXPECT_EQ(d.shownCell(w.dw_1, 1, QStringLiteral("mtrl_id")).text, QStringLiteral("A00002"));
        d.typeCell(w.dw_1, 2, QStringLiteral("mtrl_id"), QStringLiteral("A00001"));
        d.typeCell(w.dw_1, 1, QStringLiteral("mtrl_qntty"), QStringLiteral("0.5"));
        survey(d, w);
        ui::close(&w);
    });
    d.doubleClickCell(products->dw_1, 1, QStringLiteral("prd_id"));
    EXPECT_EQ(compositions, 1) << "the composition did not open";
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM product_detail WHERE prd_id = 'P00001'"))
                  .toInt(),
              2);
    ui::close(products);
}

// Qt's own texts read Chinese like the rest of the program: the edit menu of a text field of
// 库存查询, and the printer dialog behind 打印机 of its print preview.
TEST_F(ScreenPass, QtsOwnTextsAreChinese) {
    ScreenDriver d;
    d.onResponse<w_user_login>([&](w_user_login& w) {
        fillLogin(d, w, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    });
    w_main_window* frame = d.open<w_main_window>();
    ASSERT_TRUE(ui::isValid(frame));
    ASSERT_TRUE(d.click(*frame->menu(), QStringLiteral("m_库存查询")));
    auto* query = ui::findWindow<w_store_query>();
    ASSERT_NE(query, nullptr);
    showUp(d, *query);

    d.rightClick(query->em_1);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the field's edit menu did not open";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    picture(d, QStringLiteral("edit-menu"));
    QStringList items;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) {
            items << a->text().section(QLatin1Char('\t'), 0, 0);  // the shortcut is a key's name
        }
    }
    EXPECT_EQ(items.size(), 7) << items.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(englishIn(items), QStringList()) << items.join(QStringLiteral(" | ")).toStdString();
    d.pressKey(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Escape did not close the edit menu";

    int previews = 0;
    d.onResponse<w_dw_print_preview>([&](w_dw_print_preview& preview) {
        ++previews;
        showUp(d, preview);
        QStringList texts;
        WhenShown<QPrintDialog> printer([&](QPrintDialog& dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            picture(d, QStringLiteral("printer-dialog"));
            texts << dialog.windowTitle();
            for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
                if (b->isVisible()) {
                    texts << b->text();
                }
            }
            for (QLabel* l : dialog.findChildren<QLabel*>()) {
                if (l->isVisible()) {
                    texts << l->text();
                }
            }
            d.pressKey(Qt::Key_Escape);
            if (dialog.isVisible()) {  // closed all the same, so that the pass goes on
                ADD_FAILURE() << "Escape did not close the printer dialog";
                dialog.reject();
            }
        });
        d.click(preview.cb_printer);
        EXPECT_EQ(printer.shown, 1) << "打印机 showed no printer dialog";
        EXPECT_EQ(englishIn(texts), QStringList())
            << texts.join(QStringLiteral(" | ")).toStdString();
        ui::close(&preview);
    });
    d.click(query->cb_1);
    EXPECT_EQ(previews, 1);
    ui::close(query);
}

}  // namespace
}  // namespace dulo::client::testing
