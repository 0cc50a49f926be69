// The operators window driven by the administrator and by an operator: numbering of new
// operators, the name rules, deletion with his rights and current bills, the password changes
// and the layout reset, each written at once.

#include <QFile>

#include "client/admin/w_check_old_pwsd.h"
#include "client/admin/w_edit_pwsd.h"
#include "client/password/password.h"
#include "tests/client/admin/admin_fixture.h"
#include "tests/support/entry.h"

namespace dulo::client::testing {
namespace {

using dulo::testing::entryAt;

class Operators : public AdminDatabase {
  protected:
    void SetUp() override {
        AdminDatabase::SetUp();
        addOperator(1, "张三", "ZS1");
        addOperator(2, "李四", "LS1");
    }
    static QStringList named(w_edit_pwsd& w) {
        QStringList out;
        for (const QString& line : lines(w.dw_1.store(), {"op_id", "op_name", "op_pswd"})) {
            if (!line.contains(QStringLiteral("||"))) {
                out << line;
            }
        }
        return out;
    }
    // The numbers of the blank rows, which must be the last 20 rows.
    static QList<qint64> blankNumbers(w_edit_pwsd& w) {
        QList<qint64> out;
        view::DataStore& dw = w.dw_1.store();
        for (int row = 1; row <= dw.rowCount(); ++row) {
            if (dw.getItem(row, QStringLiteral("op_name")).isNull()) {
                EXPECT_GT(row, dw.rowCount() - 20) << "a blank row before a named one";
                out << dw.getItem(row, QStringLiteral("op_id")).toLongLong();
            }
        }
        return out;
    }
    static QList<qint64> numbersFrom(qint64 first) {
        QList<qint64> out;
        for (qint64 n = first; n < first + 20; ++n) {
            out << n;
        }
        return out;
    }
};

TEST_F(Operators, NewOperatorsTakeTheNumberOfTheirBlankRowAboveEveryNumberInUse) {
    addRight(1, 7, "001");  // a deleted operator's right still holds number 7
    addLogin(1, 9, "2026-12-01 08:00:00", "2026-12-01 09:00:00");  // and a login number 9
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "操作用户设置");
    EXPECT_EQ(named(*w), QStringList({"1|张三|*********", "2|李四|*********"}))
        << "the administrator is never listed";
    EXPECT_EQ(blankNumbers(*w), numbersFrom(10));
    shoot(d, *w, "w_edit_pwsd_administrator");

    // The third blank row, then the first, then the first again: each keeps its row's number
    // and the blank rows start again above it.
    struct Step {
        int row;
        const char* name;
        qint64 number;
    };
    for (const Step& s : {Step{5, "王五", 12}, Step{4, "赵六", 13}, Step{5, "钱七", 14}}) {
        SCOPED_TRACE(s.name);
        d.typeCell(w->dw_1, s.row, "op_name", QString::fromUtf8(s.name));
        EXPECT_EQ(value(QStringLiteral("SELECT op_id FROM operators WHERE op_name = ?"),
                        {QString::fromUtf8(s.name)})
                      .toLongLong(),
                  s.number);
        EXPECT_EQ(blankNumbers(*w), numbersFrom(s.number + 1));
        const QString stored = storedPassword(s.name).toString();
        EXPECT_NE(stored, "QJV") << "written only in the hashed form";
        EXPECT_TRUE(gf_password_check(QStringLiteral("QJV"), stored));
    }
    EXPECT_EQ(operators(),
              QStringList({"0|超级用户", "1|张三", "2|李四", "12|王五", "13|赵六", "14|钱七"}));
    EXPECT_EQ(entryAt(named(*w), -1), "14|钱七|*********") << "the mask shows once the name is in";
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(Operators, NamesThatAreTakenOrChangedAreRefused) {
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    struct Case {
        int row;
        const char* typed;
        const char* box;  // "" when nothing is shown
    };
    const Case cases[] = {
        {3, "超级用户", "提示/对不起,此用户名已存在,新增失败"},
        {3, "李四", "提示/对不起,此用户名已存在,新增失败"},
        {1, "张大", "提示/不能更改已存在操作人员的名称"},
        {1, "", ""},  // clearing is deleting: tested below; here a blank row left blank
        // Longer than the column's 10 GBK bytes: told, never cut to fit.
        {3, "张三李四王五",
         "提示/操作员名称“张三李四王五”太长:最多 10 个字节(一个汉字占 2 个字节),新增失败"},
        {3, "ABCDEFGHIJK",
         "提示/操作员名称“ABCDEFGHIJK”太长:最多 10 个字节(一个汉字占 2 个字节),新增失败"},
    };
    for (const Case& c : cases) {
        if (QString::fromUtf8(c.typed).isEmpty()) {
            d.typeCell(w->dw_1, 4, "op_name", QString());
        } else {
            d.answerBoxes({1});
            d.typeCell(w->dw_1, c.row, "op_name", QString::fromUtf8(c.typed));
        }
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(boxTexts(d), *c.box ? QStringList({QString::fromUtf8(c.box)}) : QStringList());
        d.clearBoxes();
    }
    EXPECT_EQ(operators(), QStringList({"0|超级用户", "1|张三", "2|李四"}));
    EXPECT_EQ(named(*w), QStringList({"1|张三|*********", "2|李四|*********"}));
    EXPECT_EQ(w->dw_1->rowCount(), 22);
    // After refusals an addition still goes through; a name of exactly 10 bytes too.
    d.typeCell(w->dw_1, 3, "op_name", QStringLiteral("王五"));
    EXPECT_EQ(entryAt(operators(), -1), "3|王五");
    d.typeCell(w->dw_1, 4, "op_name", QStringLiteral("欧阳李四王"));
    EXPECT_EQ(entryAt(operators(), -1), "4|欧阳李四王");
    EXPECT_TRUE(d.boxes().empty());
}

// Blanks around a typed name are no part of it: a name taken once trimmed is refused, a new one
// is stored trimmed, and the same name on its own row changes nothing.
TEST_F(Operators, BlanksAroundANameAreNoPartOfIt) {
    addOperator(3, "王五 ", "WW1");  // stored with a blank before names were trimmed
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    for (const char* typed : {" 张三 ", "张三 ", "\u3000李四", " 超级用户", "王五"}) {
        SCOPED_TRACE(typed);
        d.answerBoxes({1});
        d.typeCell(w->dw_1, 4, "op_name", QString::fromUtf8(typed));
        EXPECT_EQ(boxTexts(d), QStringList({"提示/对不起,此用户名已存在,新增失败"}));
        d.clearBoxes();
    }
    EXPECT_EQ(operators(), QStringList({"0|超级用户", "1|张三", "2|李四", "3|王五 "}));

    d.typeCell(w->dw_1, 1, "op_name", QStringLiteral("张三  "));
    EXPECT_TRUE(d.boxes().empty()) << "not a renaming";
    d.typeCell(w->dw_1, 4, "op_name", QStringLiteral(" 赵六\u3000"));
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(entryAt(operators(), -1), "4|赵六");
    EXPECT_EQ(d.shownCell(w->dw_1, 4, "op_name").text, "赵六");
}

TEST_F(Operators, TheInitialPasswordIsASetting) {
    struct Case {
        const char* ini;
        const char* password;
    };
    int n = 0;
    for (const Case& c : {Case{"", "QJV"}, Case{"[dulo]\ninit_password=ABC\n", "ABC"}}) {
        SCOPED_TRACE(c.password);
        QFile ini(path(QStringLiteral("dulo.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.ini);
        ini.close();
        ui::testing::Driver d;
        auto* w = d.open<w_edit_pwsd>();
        // The window names the password in force, not the delivered one.
        const QString note = d.shownField(w->st_1).text;
        EXPECT_TRUE(note.contains(
            QStringLiteral("新操作员的初始密码是 %1(").arg(QString::fromUtf8(c.password))))
            << note.toStdString();
        const QString name = QStringLiteral("新人%1").arg(++n);
        d.typeCell(w->dw_1, 2 + n, "op_name", name);
        const QString stored =
            value(QStringLiteral("SELECT op_pswd FROM operators WHERE op_name = ?"), {name})
                .toString();
        EXPECT_TRUE(gf_password_check(QString::fromUtf8(c.password), stored));
        EXPECT_FALSE(stored.contains(QString::fromUtf8(c.password)));
    }
}

TEST_F(Operators, DeletingTakesHisRowRightsAndCurrentBillsTogether) {
    addOperator(3, "王五", "WW1");
    addRight(1, 2, "001");
    addRight(2, 3, "002");
    addBill("curr_bill", "0100000001", "2026-12-01", "李四");
    addBill("curr_bill", "0200000001", "2026-12-02", "李四");
    addBill("curr_bill", "0100000002", "2026-12-02", "王五");
    addBill("bill", "0100000009", "2026-11-30", "李四");
    addLogin(1, 2, "2026-12-01 08:00:00", "2026-12-01 09:00:00");
    addLogin(2, 3, "2026-12-01 08:00:00", "");  // 王五 is online
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();

    d.answerBoxes({1});
    d.typeCell(w->dw_1, 3, "op_name", QString());
    EXPECT_EQ(boxTexts(d), QStringList({"提示/此用户当前在线,不能删除"}));
    EXPECT_EQ(w->dw_1->getItemString(3, "op_name"), "王五");
    d.clearBoxes();

    d.typeCell(w->dw_1, 2, "op_name", QString());
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(operators(), QStringList({"0|超级用户", "1|张三", "3|王五"}));
    EXPECT_EQ(rows("SELECT op_id, sc_id FROM oprt_power"), QStringList({"3|002"}));
    EXPECT_EQ(rows("SELECT bi_no FROM curr_bill"), QStringList({"0100000002"}));
    EXPECT_EQ(count("curr_bill_detail"), 1);
    EXPECT_EQ(rows("SELECT bi_no FROM bill"), QStringList({"0100000009"})) << "posted bills stay";
    EXPECT_EQ(count("curr_online_op"), 2) << "his logins stay";
    EXPECT_EQ(named(*w), QStringList({"1|张三|*********", "3|王五|*********"}));
    EXPECT_EQ(blankNumbers(*w), numbersFrom(4));

    // The next: 张三, who has nothing; then a new operator, whose number is nobody's.
    d.typeCell(w->dw_1, 1, "op_name", QString());
    EXPECT_EQ(operators(), QStringList({"0|超级用户", "3|王五"}));
    d.typeCell(w->dw_1, 2, "op_name", QStringLiteral("赵六"));
    EXPECT_EQ(entryAt(operators(), -1), "4|赵六");
    EXPECT_EQ(value("SELECT count(*) FROM oprt_power WHERE op_id = 4").toInt(), 0);
}

TEST_F(Operators, AFailedDeletionLeavesEverythingAndSaysSo) {
    addRight(1, 2, "001");
    addBill("curr_bill", "0100000001", "2026-12-01", "李四");
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    struct Case {
        const char* breakIt;
        const char* undo;
        const char* box;
    };
    const Case cases[] = {
        {"CREATE TRIGGER no_bill_delete BEFORE DELETE ON curr_bill "
         "BEGIN SELECT RAISE(ABORT, 'locked'); END",
         "DROP TRIGGER no_bill_delete", "提示/在删除当前业务中的单据时产生错误"},
        {"CREATE TRIGGER no_op_delete BEFORE DELETE ON operators "
         "BEGIN SELECT RAISE(ABORT, 'locked'); END",
         "DROP TRIGGER no_op_delete", "提示/在进行删除操作时产生错误"},
        // The online test cannot be read: nobody is deleted.
        {"ALTER TABLE curr_online_op RENAME TO online_gone",
         "ALTER TABLE online_gone RENAME TO curr_online_op", "提示/在进行删除操作时产生错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        exec(QString::fromUtf8(c.breakIt));
        d.answerBoxes({1});
        d.typeCell(w->dw_1, 2, "op_name", QString());
        EXPECT_EQ(boxTexts(d), QStringList({QString::fromUtf8(c.box)}));
        d.clearBoxes();
        exec(QString::fromUtf8(c.undo));
        EXPECT_EQ(operators(), QStringList({"0|超级用户", "1|张三", "2|李四"}));
        EXPECT_EQ(count("oprt_power"), 1);
        EXPECT_EQ(count("curr_bill"), 1);
        EXPECT_EQ(named(*w), QStringList({"1|张三|*********", "2|李四|*********"}));
        EXPECT_TRUE(tx.autoCommit());
    }
    // Mended, the same deletion goes through.
    d.typeCell(w->dw_1, 2, "op_name", QString());
    EXPECT_EQ(operators(), QStringList({"0|超级用户", "1|张三"}));
    EXPECT_EQ(count("curr_bill"), 0);
}

TEST_F(Operators, AnOperatorSeesHisOwnRowAndChangesHisPasswordAfterTheCheck) {
    application->gc_current_user = QStringLiteral("李四");
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    EXPECT_EQ(named(*w), QStringList({"2|李四|*********"}));
    EXPECT_EQ(w->dw_1->rowCount(), 21);
    EXPECT_TRUE(w->cb_2.isHidden());
    EXPECT_TRUE(w->sle_1.isHidden());
    EXPECT_TRUE(w->cb_3.isHidden());
    EXPECT_TRUE(w->st_1.isHidden()) << "the initial password is the administrator's business";
    EXPECT_FALSE(w->cb_right.isHidden());
    EXPECT_FALSE(w->cb_right.isEnabled());
    EXPECT_EQ(w->dw_1->describe("op_name.edit.displayonly"), "yes");
    EXPECT_TRUE(w->dw_1->isProtected(2, w->dw_1->columnNumber("op_pswd")))
        << "a blank row's password takes no input";
    shoot(d, *w, "w_edit_pwsd_operator");

    // Each attempt: what the dialog is given, which button, what the password is then.
    struct Attempt {
        const char* typedOld;
        bool confirm;
        const char* newPassword;
        const char* box;
        const char* stored;  // the password that matches afterwards
    };
    const Attempt attempts[] = {
        {"LS1", false, "NEW1", "提示/密码修改无效", "LS1"},
        {"ls2", true, "NEW1", "提示/密码修改无效", "LS1"},
        {"ls1", true, "new1", "提示/新密码更改成功", "NEW1"},  // letters turn upper case
        {"NEW1", true, "NEW2", "提示/新密码更改成功", "NEW2"},
        {"LS1", true, "NEW3", "提示/密码修改无效", "NEW2"},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.newPassword);
        d.onResponse<w_check_old_pwsd>([&](w_check_old_pwsd& c) {
            EXPECT_EQ(c.title(), "旧密码核实");
            EXPECT_EQ(c.sle_1.echoMode(), QLineEdit::Password);
            d.type(c.sle_1, QString::fromUtf8(a.typedOld));
            d.click(a.confirm ? c.cb_1 : c.cb_2);
        });
        d.answerBoxes({1});
        d.typeCell(w->dw_1, 1, "op_pswd", QString::fromUtf8(a.newPassword));
        EXPECT_EQ(boxTexts(d), QStringList({QString::fromUtf8(a.box)}));
        d.clearBoxes();
        const QString stored = storedPassword("李四").toString();
        EXPECT_TRUE(gf_password_check(QString::fromUtf8(a.stored), stored));
        EXPECT_EQ(d.shownCell(w->dw_1, 1, "op_pswd").text, "*********");
    }
    EXPECT_TRUE(storedPassword("李四").toString().startsWith("pbkdf2-sha256$"));
    EXPECT_EQ(storedPassword("张三").toString(), "ZS1") << "nobody else's password changes";
}

TEST_F(Operators, TheAdministratorSetsHisOwnPasswordButNobodyElses) {
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    EXPECT_EQ(w->dw_1->describe("op_pswd.edit.displayonly"), "yes");
    EXPECT_FALSE(w->sle_1.isEnabled());
    EXPECT_EQ(w->sle_1.echoMode(), QLineEdit::Password);
    struct Case {
        const char* typed;
        const char* matches;  // the password that matches afterwards; null: none can be typed
        const char* former;   // the one before, which no longer matches
    };
    const Case cases[] = {
        {"  newadm ", "NEWADM", "ADMIN1"}, {"", nullptr, "NEWADM"}, {"X9", "X9", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d.click(w->cb_2);
        EXPECT_EQ(d.shownField(w->cb_2).text, "保存超级用户密码");
        EXPECT_TRUE(w->sle_1.isEnabled());
        d.type(w->sle_1, QString::fromUtf8(c.typed));
        d.answerBoxes({1});
        d.click(w->cb_2);
        EXPECT_EQ(boxTexts(d), QStringList({"提示/超级用户密码更改成功"}));
        d.clearBoxes();
        EXPECT_EQ(d.shownField(w->cb_2).text, "更改超级用户密码");
        EXPECT_FALSE(w->sle_1.isEnabled());
        const QString stored = storedPassword("超级用户").toString();
        EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$"));
        if (c.matches) {
            EXPECT_TRUE(gf_password_check(QString::fromUtf8(c.matches), stored))
                << "blanks around it are not part of it";
        }
        EXPECT_FALSE(gf_password_check(QString::fromUtf8(c.former), stored));
    }
    EXPECT_TRUE(gf_password_check(QStringLiteral("X9"), storedPassword("超级用户").toString()));
    EXPECT_EQ(storedPassword("张三").toString(), "ZS1");
}

// The administrator's password cells show the mask and take nothing: Tab from the name passes
// over them, a click opens no editor there, and keys typed there change no password. The window
// says where a new operator's password comes from instead.
TEST_F(Operators, TheAdministratorsPasswordCellsTakeNoKeys) {
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    const QString said = d.shownField(w->st_1).text;
    EXPECT_TRUE(said.contains(QStringLiteral("dulo.ini 中的 init_password"))) << said.toStdString();
    d.typeCell(w->dw_1, 3, "op_name", QStringLiteral("王五"));
    ASSERT_EQ(entryAt(operators(), -1), "3|王五");
    // Tab passes over his password to the next name.
    EXPECT_EQ(w->dw_1.getRow(), 4);
    EXPECT_EQ(w->dw_1.getColumnName(), "op_name");
    // Keys typed where the cell stands: a letter, a digit, the Delete key, then Enter.
    const auto typeThere = [&](int row) {
        EXPECT_EQ(w->dw_1.getRow(), row);
        EXPECT_EQ(w->dw_1.getColumnName(), "op_pswd");
        EXPECT_EQ(w->dw_1.editor(), nullptr) << "row " << row;
        for (const int key :
             {int(Qt::Key_X), int(Qt::Key_1), int(Qt::Key_Delete), int(Qt::Key_Return)}) {
            d.pressKey(w->dw_1, key);
        }
    };
    for (int row : {1, 3}) {
        d.clickCell(w->dw_1, row, "op_pswd");
        typeThere(row);
        EXPECT_EQ(d.shownCell(w->dw_1, row, "op_pswd").text, "*********");
    }
    EXPECT_TRUE(d.responsesSeen().empty()) << "no old password is asked for";
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(storedPassword("张三").toString(), "ZS1");
    EXPECT_TRUE(gf_password_check(QStringLiteral("QJV"), storedPassword("王五").toString()));
    EXPECT_TRUE(gf_password_check(QString::fromLatin1(dulo::testing::kAdminPassword),
                                  storedPassword("超级用户").toString()));
}

// GBK cannot hold Ä or an emoji, and the hash would take each as "?": wherever a password is
// set, such a character is refused by name and the password stays as it was.
TEST_F(Operators, PasswordsWithCharactersGbkCannotHoldAreRefusedWhereverTheyAreSet) {
    const QString umlauts = QStringLiteral("提示/密码中的字符“Ä”(U+00C4)无法保存,请换用其他字符");
    const QString emoji = QStringLiteral("提示/密码中的字符“😀”(U+1F600)无法保存,请换用其他字符");

    // His own password: refused before the old one is asked for; a Chinese one goes through.
    application->gc_current_user = QStringLiteral("李四");
    {
        ui::testing::Driver d;
        auto* w = d.open<w_edit_pwsd>();
        for (const auto& [typed, box] :
             {std::pair{QStringLiteral("ÄÖÜ"), umlauts}, std::pair{QStringLiteral("äöü"), umlauts},
              std::pair{QStringLiteral("😀😀😀😀"), emoji}}) {
            SCOPED_TRACE(typed.toStdString());
            d.answerBoxes({1});
            d.typeCell(w->dw_1, 1, "op_pswd", typed);
            EXPECT_EQ(boxTexts(d), QStringList({box}));
            d.clearBoxes();
            EXPECT_TRUE(d.responsesSeen().empty()) << "the old password is not asked for";
            EXPECT_TRUE(
                gf_password_check(QStringLiteral("LS1"), storedPassword("李四").toString()));
        }
        d.onResponse<w_check_old_pwsd>([&](w_check_old_pwsd& c) {
            d.type(c.sle_1, QStringLiteral("LS1"));
            d.click(c.cb_1);
        });
        d.answerBoxes({1});
        d.typeCell(w->dw_1, 1, "op_pswd", QStringLiteral("库房1"));
        EXPECT_EQ(boxTexts(d), QStringList({"提示/新密码更改成功"}));
        EXPECT_TRUE(gf_password_check(QStringLiteral("库房1"), storedPassword("李四").toString()));
    }

    // The administrator's own: refused, the field stays open for another one.
    application->gc_current_user = QStringLiteral("超级用户");
    {
        ui::testing::Driver d;
        auto* w = d.open<w_edit_pwsd>();
        const QString before = storedPassword("超级用户").toString();
        d.click(w->cb_2);
        for (const auto& [typed, box] :
             {std::pair{QStringLiteral("ÄÖÜ"), umlauts}, std::pair{QStringLiteral("😀"), emoji}}) {
            SCOPED_TRACE(typed.toStdString());
            d.type(w->sle_1, typed);
            d.answerBoxes({1});
            d.click(w->cb_2);
            EXPECT_EQ(boxTexts(d), QStringList({box}));
            d.clearBoxes();
            EXPECT_EQ(w->cb_2.text(), "保存超级用户密码");
            EXPECT_TRUE(w->sle_1.isEnabled());
            EXPECT_EQ(storedPassword("超级用户").toString(), before);
        }
        d.type(w->sle_1, QStringLiteral("X9"));
        d.answerBoxes({1});
        d.click(w->cb_2);
        EXPECT_EQ(boxTexts(d), QStringList({"提示/超级用户密码更改成功"}));
        EXPECT_EQ(w->cb_2.text(), "更改超级用户密码");
    }

    // The initial password of new operators, a setting: nobody is added with it.
    {
        QFile ini(path(QStringLiteral("dulo.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[dulo]\ninit_password=\xc3\x84\xc3\x96\xc3\x9c\n");
    }
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    d.answerBoxes({1});
    d.typeCell(w->dw_1, 3, "op_name", QStringLiteral("王五"));
    EXPECT_EQ(boxTexts(d),
              QStringList({QStringLiteral("提示/设置文件中新操作员的初始密码不能使用,新增失败:") +
                           umlauts.mid(3)}));
    EXPECT_EQ(operators(), QStringList({"0|超级用户", "1|张三", "2|李四"}));
}

TEST_F(Operators, TheLayoutResetClearsBothSavedLayouts) {
    exec("UPDATE system_status SET mtrl_mng_style = 'grid1', bill_mng_style = 'grid2'");
    ui::testing::Driver d;
    auto* w = d.open<w_edit_pwsd>();
    d.click(w->cb_3);
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(rows("SELECT mtrl_mng_style, bill_mng_style FROM system_status"),
              QStringList({"<null>|<null>"}));

    exec("UPDATE system_status SET mtrl_mng_style = 'grid1', bill_mng_style = 'grid2'");
    exec(
        "CREATE TRIGGER no_reset BEFORE UPDATE ON system_status "
        "BEGIN SELECT RAISE(ABORT, 'status locked'); END");
    d.answerBoxes({1});
    d.click(w->cb_3);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes().at(0).title, "");
    EXPECT_TRUE(d.boxes().at(0).text.contains("status locked"));
    EXPECT_EQ(rows("SELECT mtrl_mng_style, bill_mng_style FROM system_status"),
              QStringList({"grid1|grid2"}));
}

}  // namespace
}  // namespace dulo::client::testing
