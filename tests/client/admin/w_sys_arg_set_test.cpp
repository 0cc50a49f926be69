// The system settings: the captions, and the initialisation that empties bills, stock and
// costs and restarts the numbering in one transaction, after a question.

#include "client/admin/w_sys_arg_set.h"
#include "tests/client/admin/admin_fixture.h"

namespace dulo::client::testing {
namespace {

// The data covers everything initialisation touches and everything it must keep. That is one bill
// and detail in each bill table, stock, a price, numbering at serial 00000042, and custom captions
// with management styles.
class Initialisation : public AdminDatabase {
  protected:
    void SetUp() override {
        AdminDatabase::SetUp();
        addOperator(1, "张三", "ZS1");
        addStores();
        addRight(1, 1, "001");
        addLogin(1, 1, "2026-12-01 08:00:00", "2026-12-01 09:00:00");
        exec(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_units) VALUES ('A00001', '圆钢', "
            "'吨')");
        exec("INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES ('A00001', 2, 3)");
        exec(
            "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty, qntty_up, qntty_down, "
            "uprice) VALUES ('A00001', '001', 5, 0, 100, 1, 2)");
        addBill("curr_bill", "0200000004", "2026-12-01", "张三");
        addBill("bill", "0100000007", "2026-11-30", "张三");
        // Each bill type's next number becomes its own id followed by 00000042.
        exec("UPDATE bill_type SET bt_next_bino = bt_id || '00000042'");
        exec(
            "UPDATE system_status SET mtrl_fj2 = '颜色', bd_fj1 = '批次', bd_fj2 = '有效期', "
            "mtrl_mng_style = 'g1', bill_mng_style = 'g2'");
    }
    // Counts for the six tables that initialisation empties, as "table=count".
    QStringList emptied() {
        QStringList out;
        for (const char* t :
             {"curr_bill", "curr_bill_detail", "bill", "bill_detail", "mtrl_store", "mtrl_price"}) {
            out << QStringLiteral("%1=%2").arg(QString::fromLatin1(t)).arg(count(t));
        }
        return out;
    }
    QStringList numbering() { return rows("SELECT bt_next_bino FROM bill_type ORDER BY bt_id"); }
    QStringList captions() {
        return rows("SELECT mtrl_fj2, bd_fj1, bd_fj2, mtrl_mng_style FROM system_status");
    }
    // Counts for the tables that initialisation must leave untouched.
    QStringList kept() {
        return {QString::number(count("operators")), QString::number(count("oprt_power")),
                QString::number(count("curr_online_op")), QString::number(count("store_coding")),
                QString::number(count("mtrl_coding"))};
    }
    const QStringList full{"curr_bill=1",   "curr_bill_detail=1", "bill=1",
                           "bill_detail=1", "mtrl_store=1",       "mtrl_price=1"};
    const QStringList empty{"curr_bill=0",   "curr_bill_detail=0", "bill=0",
                            "bill_detail=0", "mtrl_store=0",       "mtrl_price=0"};
    // Builds the expected next numbers for bill types 01 to 08. It assumes those eight ids, for
    // example type 3 with "00000001" gives "0300000001".
    static QStringList numbered(const char* serial) {
        QStringList out;
        for (int kind = 1; kind <= 8; ++kind) {
            out << QStringLiteral("0%1%2").arg(kind).arg(QString::fromLatin1(serial));
        }
        return out;
    }
};

// The three caption fields show the preset texts, not the stored custom ones, and cannot be
// edited.
TEST_F(Initialisation, ShowsThePresetCaptionsWhateverIsStored) {
    ui::testing::Driver d;
    auto* w = d.open<w_sys_arg_set>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "系统初始化设置");
    EXPECT_EQ(d.shownField(w->em_1).text, "未用");
    EXPECT_EQ(d.shownField(w->em_2).text, "生产批号");
    EXPECT_EQ(d.shownField(w->em_3).text, "生产日期");
    for (ui::EditMask* field : {&w->em_1, &w->em_2, &w->em_3}) {
        EXPECT_FALSE(field->isEnabled());
    }
    shoot(d, *w, "w_sys_arg_set");
    // cb_2 closes the window without writing: the stored captions and all data stay.
    d.click(w->cb_2);
    EXPECT_EQ(ui::findWindow<w_sys_arg_set>(), nullptr);
    EXPECT_EQ(captions(), QStringList({"颜色|批次|有效期|g1"})) << "退出 changes nothing";
    EXPECT_EQ(emptied(), full);
}

TEST_F(Initialisation, EmptiesBillsStockAndCostsAndRestartsTheNumbering) {
    const QStringList before = kept();
    ui::testing::Driver d;
    auto* w = d.open<w_sys_arg_set>();
    // The first answer is Yes to the question. The second acknowledges the completion message.
    d.answerBoxes({1, 1});
    d.click(w->cb_1);
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes().at(0).buttons, ui::Buttons::YesNo);
    EXPECT_EQ(d.boxes().at(0).defaultButton, 2) << "the question defaults to No";
    EXPECT_EQ(d.boxes().at(1).text, "系统初始化工作已完成,可以重新启用系统!");
    EXPECT_EQ(emptied(), empty);
    EXPECT_EQ(numbering(), numbered("00000001"));
    // The captions are reset to the presets, but mtrl_mng_style keeps its stored g1.
    EXPECT_EQ(captions(), QStringList({"未用|生产批号|生产日期|g1"}));
    EXPECT_EQ(application->gc_mtrl_fj2, "未用");
    EXPECT_EQ(application->gc_bd_fj1, "生产批号");
    EXPECT_EQ(application->gc_bd_fj2, "生产日期");
    EXPECT_EQ(kept(), before);
    EXPECT_EQ(ui::findWindow<w_sys_arg_set>(), nullptr);
    // autoCommit being back on shows that the transaction was ended.
    EXPECT_TRUE(tx.autoCommit());
}

TEST_F(Initialisation, NoAnswerLeavesTheData) {
    ui::testing::Driver d;
    auto* w = d.open<w_sys_arg_set>();
    // Answering 2 (No) changes nothing and leaves the window open, so it can be clicked again.
    d.answerBoxes({2});
    d.click(w->cb_1);
    EXPECT_EQ(emptied(), full);
    EXPECT_EQ(numbering(), numbered("00000042"));
    // Asked again, it goes ahead.
    d.answerBoxes({1, 1});
    d.click(w->cb_1);
    EXPECT_EQ(emptied(), empty);
}

TEST_F(Initialisation, AnyFailingStepRollsAllOfItBack) {
    // Each trigger breaks a different step: the first delete, a later delete, and the numbering
    // update. Whichever fails, all earlier steps must be undone.
    const char* breakers[] = {
        "CREATE TRIGGER stop BEFORE DELETE ON curr_bill BEGIN SELECT RAISE(ABORT, 'x'); END",
        "CREATE TRIGGER stop BEFORE DELETE ON mtrl_price BEGIN SELECT RAISE(ABORT, 'x'); END",
        "CREATE TRIGGER stop BEFORE UPDATE ON bill_type BEGIN SELECT RAISE(ABORT, 'x'); END",
    };
    for (const char* breaker : breakers) {
        SCOPED_TRACE(breaker);
        exec(QString::fromUtf8(breaker));
        ui::testing::Driver d;
        auto* w = d.open<w_sys_arg_set>();
        d.answerBoxes({1, 1});
        d.click(w->cb_1);
        ASSERT_EQ(d.boxes().size(), 2u);
        EXPECT_EQ(d.boxes().at(1).text, "在初始化系统数据时,产生操作错误!");
        EXPECT_EQ(emptied(), full);
        EXPECT_EQ(numbering(), numbered("00000042"));
        EXPECT_TRUE(tx.autoCommit());
        // Every trigger is named stop, so it is dropped before the next case creates its own.
        exec("DROP TRIGGER stop");
    }
}

// As with the other administrator windows, a non-administrator cannot open it. If the user changes
// after opening, the click is refused with a box, nothing is written, and the window closes.
TEST_F(Initialisation, SomeoneElseWritesNothing) {
    application->gc_current_user = QStringLiteral("张三");
    ui::testing::Driver d;
    d.answerBoxes({1});
    EXPECT_EQ(d.open<w_sys_arg_set>(), nullptr);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能进行系统初始化设置"}));
    d.clearBoxes();

    application->gc_current_user = QStringLiteral("超级用户");
    auto* w = d.open<w_sys_arg_set>();
    application->gc_current_user = QStringLiteral("张三");
    d.answerBoxes({1});
    d.click(w->cb_1);
    EXPECT_EQ(boxTexts(d), QStringList({"提示/只有超级用户才能进行系统初始化设置"}));
    EXPECT_EQ(captions(), QStringList({"颜色|批次|有效期|g1"}));
    EXPECT_EQ(emptied(), full);
    EXPECT_EQ(ui::findWindow<w_sys_arg_set>(), nullptr);
}

}  // namespace
}  // namespace dulo::client::testing
