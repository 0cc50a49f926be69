// The login: password forms, operators of one name, operators online, the repair of bills left
// open, and the last-operator file.

#include "client/app/operators_online.h"
#include "client/password/password.h"
#include "client/schema/delivered.h"
#include "runtime/ui/message.h"
#include "tests/client/app/shell_fixture.h"

#include <QFile>

namespace dulo::client::testing {
namespace {

using ui::testing::Driver;

// LoginTest adds helpers that drive w_user_login through a Driver and read the outcome in three
// places: ui::message().stringParm, the rows of curr_online_op, and the boxes the driver recorded.
// Each helper clears ui::message() before opening the window, so a stringParm left by an earlier
// window cannot pass for this login's answer.
class LoginTest : public ShellFixture {
  protected:
    // Logs in through the window; answers the window's answer ("" while it stays open).
    QString login(Driver& d, const QString& name, const QString& password) {
        ui::message().clear();
        w_user_login* w = d.open<w_user_login>();
        fillLogin(d, *w, name, password);
        // A window that has closed has set stringParm, for example "ok" or "cancel". A window
        // still valid means the login stayed open, and the empty QString tells that apart from any
        // answer.
        return ui::isValid(w) ? QString() : ui::message().stringParm;
    }
    qint64 onlineRows() {
        // Counts every row, closed or not, so a check for 0 or 1 holds only when the table was
        // emptied first or this login wrote its single row.
        return scalar(QStringLiteral("SELECT count(*) FROM curr_online_op")).toLongLong();
    }
    // Tries a login through a new window while nobody is online, the refusal's box answered when
    // one is expected; answers the window while it stays open, else null.
    w_user_login* tryLogin(Driver& d, const QString& name, const QString& typed, bool accepted) {
        // Emptying the table makes each case start with nobody online. An earlier accepted case's
        // fresh record then cannot cause the already-logged-in refusal, and the repair path runs
        // every time.
        exec(QStringLiteral("DELETE FROM curr_online_op"));
        if (!accepted) {
            // A refusal raises one box, answered ahead with button 1. Accepted cases register no
            // answer, so any box they raise shows up in d.boxes() and fails the caller's empty
            // check.
            d.answerBoxes({1});
        }
        ui::message().clear();
        w_user_login* w = d.open<w_user_login>();
        fillLogin(d, *w, name, typed);
        // The chosen name lands in gc_current_user whether the password matched or not, so this is
        // checked for both outcomes.
        EXPECT_EQ(a().gc_current_user, name);
        return ui::isValid(w) ? w : nullptr;
    }
    // A refusal keeps the window with the name and the text typed (as the field shows it), says
    // why and records nobody online.
    void expectRefused(Driver& d, w_user_login* w, const QString& name, const QString& shown) {
        // ASSERT in a void helper returns only from the helper, so the calling loop still goes on
        // to its next case.
        ASSERT_NE(w, nullptr) << "a refused login keeps the window";
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, QString());
        EXPECT_EQ(d.boxes()[0].text, QStringLiteral("对不起！用户名或密码错误，请重试。"));
        EXPECT_EQ(d.shownField(w->ddlb_1).text, name);
        // The field turns typed letters into capitals, so callers pass typed.toUpper() or an
        // explicit shown form rather than the raw typed text.
        EXPECT_EQ(w->sle_2.text(), shown);
        EXPECT_EQ(onlineRows(), 0);
    }
};

// Operators 5 and 7 share one name, so the login has to try every row of that name. Operator 5
// stores plain text, 7 a gf_password_hash value, and 9 plain text with small letters.
TEST_F(LoginTest, PasswordFormsAndOperatorsOfOneName) {
    addOperator(5, QStringLiteral("张三"), QStringLiteral("PLAIN5"));
    addOperator(7, QStringLiteral("张三"), gf_password_hash(QStringLiteral("HASH7")));
    addOperator(9, QStringLiteral("李四"), QStringLiteral("Mixed9"));
    struct Case {
        const char* what;
        QString name;
        QString typed;
        bool accepted;
        long opId;
    };
    // Traced: "plain5" becomes PLAIN5 and matches row 5. "hash7" becomes HASH7 and verifies only
    // against row 7's hash, so gc_opid ends as 7 although 5 is tried too. "Mixed9" becomes MIXED9
    // and can never equal the stored "Mixed9". The administrator's row has op_id 0.
    const Case cases[] = {
        {"plain form typed exactly (small letters become capitals)", "张三", "plain5", true, 5},
        {"hashed form of the second operator of the name", "张三", "hash7", true, 7},
        {"a password of neither operator of the name", "张三", "OTHER", false, 0},
        {"a plain form with small letters can never be typed", "李四", "Mixed9", false, 0},
        {"the administrator with the installer's password", "超级用户", "admin1", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Driver per case keeps boxes and answers of one case out of the next.
        Driver d;
        w_user_login* w = tryLogin(d, c.name, c.typed, c.accepted);
        if (!c.accepted) {
            expectRefused(d, w, c.name, c.typed.toUpper());
            continue;
        }
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(ui::message().stringParm, QStringLiteral("ok"));
        EXPECT_TRUE(d.boxes().empty());
        // gc_opid shows which row of the name matched, not just that the name did.
        EXPECT_EQ(a().gc_opid, c.opId);
    }
}

// GBK cannot hold Ä or an emoji; the hash of such a password was that of its "?" form, so
// "???" opened the account of "ÄÖÜ". A typed password with such a character never matches now,
// letters still turn into capitals, and what is stored keeps verifying.
TEST_F(LoginTest, PasswordsWithCharactersGbkCannotHoldNeverMatch) {
    // 王五 holds the hash of K9, 赵六 the hash of four question marks, and 孙七 a plain value whose
    // letters are outside GBK.
    addOperator(5, QStringLiteral("王五"), gf_password_hash(QStringLiteral("K9")));
    addOperator(6, QStringLiteral("赵六"), gf_password_hash(QStringLiteral("????")));
    addOperator(7, QStringLiteral("孙七"), QStringLiteral("ÄÖÜ"));  // a plain value of no GBK
    struct Case {
        const char* name;
        const char* typed;
        const char* shown;  // the field's text: typed letters turn into capitals
        bool accepted;
    };
    // Small ä ö ü show as capitals in the field yet are still refused. Emoji show unchanged. The
    // last two rows show that passwords GBK can hold still verify, even one made only of question
    // marks.
    const Case cases[] = {
        {"王五", "???", "???", false},
        {"王五", "ÄÖÜ", "ÄÖÜ", false},
        {"王五", "äöü", "ÄÖÜ", false},
        {"赵六", "😀😀😀😀", "😀😀😀😀", false},
        {"赵六", "🙂🙂🙂🙂", "🙂🙂🙂🙂", false},
        {"孙七", "ÄÖÜ", "ÄÖÜ", false},
        {"孙七", "???", "???", false},
        {"王五", "k9", "K9", true},
        {"赵六", "????", "????", true},  // the value stored before still opens it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The table holds raw UTF-8 literals, so each one is turned into a QString with fromUtf8
        // before use.
        const QString name = QString::fromUtf8(c.name);
        Driver d;
        w_user_login* w = tryLogin(d, name, QString::fromUtf8(c.typed), c.accepted);
        if (!c.accepted) {
            expectRefused(d, w, name, QString::fromUtf8(c.shown));
            continue;
        }
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(ui::message().stringParm, QStringLiteral("ok"));
    }
}

TEST_F(LoginTest, PlainPasswordIsReplacedByItsHashedFormAndStillWorks) {
    // Stored in capitals, so the typed "abc123" must be turned into capitals to match this plain
    // value at all.
    addOperator(5, QStringLiteral("王五"), QStringLiteral("ABC123"));
    {
        Driver d;
        ASSERT_EQ(login(d, QStringLiteral("王五"), QStringLiteral("abc123")), QStringLiteral("ok"));
    }
    const QString stored =
        scalar(QStringLiteral("SELECT op_pswd FROM operators WHERE op_id = 5")).toString();
    // The stored form starts with the algorithm name and the iteration count of 100000.
    EXPECT_TRUE(stored.startsWith(QLatin1String("pbkdf2-sha256$100000$"))) << stored.toStdString();
    EXPECT_TRUE(gf_password_check(QStringLiteral("ABC123"), stored));

    // Setting logout_dt closes the first login's record, so the second login is not met by an open
    // record only moments old.
    exec(QStringLiteral("UPDATE curr_online_op SET logout_dt = curr_dt"));
    Driver d;
    EXPECT_EQ(login(d, QStringLiteral("王五"), QStringLiteral("ABC123")), QStringLiteral("ok"));
    // Equality of the whole stored text shows that a login matching the hashed form leaves op_pswd
    // untouched.
    EXPECT_EQ(scalar(QStringLiteral("SELECT op_pswd FROM operators WHERE op_id = 5")).toString(),
              stored)
        << "a hashed form is not written again";
}

// curr_online_op starts empty, so the first login's record gets id 1. The administrator logs in as
// op_id 0.
TEST_F(LoginTest, FirstLoginTakesRecordOneAfterTheRepair) {
    Driver d;
    ASSERT_EQ(login(d, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword)),
              QStringLiteral("ok"));
    EXPECT_EQ(a().curr_onlineid, 1);
    EXPECT_EQ(a().gc_opid, 0);
    // login_dt, curr_dt and system_status.work_date all take the same moment. logout_dt stays
    // NULL, which the read returns as an invalid QVariant.
    const QVariant loginDt =
        scalar(QStringLiteral("SELECT login_dt FROM curr_online_op WHERE id = 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT curr_dt FROM curr_online_op WHERE id = 1")), loginDt);
    EXPECT_EQ(scalar(QStringLiteral("SELECT work_date FROM system_status WHERE id = 1")), loginDt);
    EXPECT_FALSE(
        scalar(QStringLiteral("SELECT logout_dt FROM curr_online_op WHERE id = 1")).isValid());
}

TEST_F(LoginTest, FreshnessCountsWholeSecondsAcrossBoundaries) {
    // Three seconds after midnight of a new year, so the 5 s case crosses a day, month and year
    // boundary at once.
    const QDateTime login(QDate(2027, 1, 1), QTime(0, 0, 3));
    struct Case {
        const char* what;
        QDateTime currDt;
        bool alive;
    };
    // Only whole seconds count and the limit is under 10. 9.999 s counts as 9 and is alive, 10 s
    // is not. 23:59:58 to 00:00:03 is 5 s. A heartbeat later than the login time gives a negative
    // gap, which still counts as alive.
    const Case cases[] = {
        {"9 s", login.addSecs(-9), true},
        {"9.999 s", login.addMSecs(-9999), true},
        {"10 s", login.addSecs(-10), false},
        {"12 s", login.addSecs(-12), false},
        {"year boundary, 5 s", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), true},
        {"heartbeat after the login time", login.addSecs(30), true},
        {"no heartbeat", QDateTime(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAlive(c.currDt, login), c.alive) << c.what;
    }
    // A null value on either side is never alive.
    EXPECT_FALSE(isAlive(login, QDateTime())) << "no login time";
}

TEST_F(LoginTest, OpenRecordRefusesWhileFreshAndIsTakenOverWhenStale) {
    addOperator(5, QStringLiteral("张三"), QStringLiteral("PW"));
    struct Case {
        int secondsAgo;
        QString answer;
        long onlineId;
    };
    // Far from the 10 s on either side, whatever time the login itself takes on a busy machine.
    for (const Case& c :
         {Case{2, QStringLiteral("cancel"), 0}, Case{60, QStringLiteral("ok"), 4}}) {
        SCOPED_TRACE(c.secondsAgo);
        exec(QStringLiteral("DELETE FROM curr_online_op"));
        // serverNow gives the database's clock, the same one the login compares against.
        const QDateTime heartbeat = sqlca().serverNow().addSecs(-c.secondsAgo);
        exec(QStringLiteral(
                 "INSERT INTO curr_online_op (id, op_id, login_dt, curr_dt) VALUES (4, 5, ?, ?)"),
             {heartbeat.addSecs(-600), heartbeat});
        // -1 matches neither expected value, so the check proves the login wrote curr_onlineid: 0
        // on refusal, 4 on takeover.
        a().curr_onlineid = -1;
        Driver d;
        if (c.answer == QLatin1String("cancel")) {
            d.answerBoxes({1});
        }
        EXPECT_EQ(login(d, QStringLiteral("张三"), QStringLiteral("PW")), c.answer);
        EXPECT_EQ(a().curr_onlineid, c.onlineId);
        EXPECT_EQ(onlineRows(), 1) << "no new record either way";
        QDateTime loginDt;
        sqlca().selectInto(QStringLiteral("SELECT login_dt FROM curr_online_op WHERE id = 4"), {},
                           {&loginDt});
        EXPECT_EQ(loginDt, heartbeat.addSecs(-600)) << "the old record stays unchanged";
        if (c.answer == QLatin1String("cancel")) {
            ASSERT_EQ(d.boxes().size(), 1u);
            EXPECT_EQ(d.boxes()[0].title, QString());
            EXPECT_EQ(d.boxes()[0].text, QStringLiteral("此用户已经登录"));
        } else {
            EXPECT_TRUE(d.boxes().empty());
        }
    }
}

// RepairTest seeds store 001, material A00001 and operator 5. Bill 0100000001 is posted with
// status 3, and its viewed copy sits in curr_bill with status 1 and one detail line. Bill
// 0100000002 has status 1, curr_bill 0200000001 has status 1, and 0200000002 has status 0.
class RepairTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        exec(QStringLiteral("INSERT INTO store_coding (sc_id, sc_name) VALUES ('001', '一号库')"));
        exec(QStringLiteral(
            "INSERT INTO mtrl_coding (mtrl_id, mtrl_name) VALUES ('A00001', '螺丝')"));
        // A posted bill copied back for viewing, with its copy and a line of it.
        addBill(QStringLiteral("bill"), QStringLiteral("0100000001"), 3);
        addBill(QStringLiteral("curr_bill"), QStringLiteral("0100000001"), 1);
        exec(
            QStringLiteral("INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_qntty) "
                           "VALUES ('0100000001', 1, 'A00001', 5)"));
        // A plain posted bill, a bill left open in a bill window, a pending bill.
        addBill(QStringLiteral("bill"), QStringLiteral("0100000002"), 1);
        addBill(QStringLiteral("curr_bill"), QStringLiteral("0200000001"), 1);
        addBill(QStringLiteral("curr_bill"), QStringLiteral("0200000002"), 0);
        addOperator(5, QStringLiteral("张三"), QStringLiteral("PW"));
    }
    void addBill(const QString& table, const QString& no, int status) {
        // bt_id is the first two characters of the number, so 01… bills get kind 01 and 02… bills
        // get kind 02.
        exec(QStringLiteral("INSERT INTO %1 (bi_no, bt_id, sc_id, bi_operator, bi_status) "
                            "VALUES (?, ?, '001', '张三', ?)")
                 .arg(table),
             {no, no.left(2), status});
    }
    // Lists both tables in bi_no order. Before any repair it reads "bill 0100000001=3, bill
    // 0100000002=1, curr_bill 0100000001=1, curr_bill 0200000001=1, curr_bill 0200000002=0".
    QString states() {
        QStringList s;
        for (const char* table : {"bill", "curr_bill"}) {
            sqlca().select(QStringLiteral("SELECT bi_no, bi_status FROM %1 ORDER BY bi_no")
                               .arg(QLatin1String(table)),
                           {}, [&](const db::Row& r) {
                               s << QStringLiteral("%1 %2=%3")
                                        .arg(QLatin1String(table), r.raw(0).toString(),
                                             r.raw(1).toString());
                               return true;
                           });
        }
        return s.join(QStringLiteral(", "));
    }
};

// Traced: bill 0100000001 goes from 3 to 1, and its copy leaves curr_bill with its line.
// 0200000001 goes from 1 to 0. The other two are already at rest and keep their states.
TEST_F(RepairTest, NobodyOnlineRestoresRestingStates) {
    Driver d;
    ASSERT_EQ(login(d, QStringLiteral("张三"), QStringLiteral("PW")), QStringLiteral("ok"));
    EXPECT_EQ(states(), QStringLiteral("bill 0100000001=1, bill 0100000002=1, "
                                       "curr_bill 0200000001=0, curr_bill 0200000002=0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM curr_bill_detail")).toLongLong(), 0)
        << "the copy's lines go with it";
    EXPECT_TRUE(d.boxes().empty());
}

TEST_F(RepairTest, SomeoneOnlineLeavesTheBillsAlone) {
    const QString before = states();
    // A fresh record of op_id 0 counts as someone online, so the repair is skipped and this login
    // takes id 2.
    exec(QStringLiteral(
             "INSERT INTO curr_online_op (id, op_id, login_dt, curr_dt) VALUES (1, 0, ?, ?)"),
         {sqlca().serverNow(), sqlca().serverNow()});
    Driver d;
    ASSERT_EQ(login(d, QStringLiteral("张三"), QStringLiteral("PW")), QStringLiteral("ok"));
    EXPECT_EQ(states(), before);
    EXPECT_EQ(a().curr_onlineid, 2);
}

TEST_F(RepairTest, OpenRecordOfADeletedOperatorDoesNotCount) {
    // op_id 77 has no operators row, so its fresh record is ignored and the repair runs as if
    // nobody were online.
    exec(QStringLiteral(
             "INSERT INTO curr_online_op (id, op_id, login_dt, curr_dt) VALUES (1, 77, ?, ?)"),
         {sqlca().serverNow(), sqlca().serverNow()});
    Driver d;
    ASSERT_EQ(login(d, QStringLiteral("张三"), QStringLiteral("PW")), QStringLiteral("ok"));
    EXPECT_EQ(states(), QStringLiteral("bill 0100000001=1, bill 0100000002=1, "
                                       "curr_bill 0200000001=0, curr_bill 0200000002=0"));
}

TEST_F(RepairTest, FailureRollsEverythingBackAndTheLoginGoesOn) {
    // The second write of the repair fails, or the database refuses its commit (a row that
    // still points at the viewed copy the repair drops, checked at the end): everything it did
    // is undone, and the operator is told.
    const struct {
        const char* refusal;
        const char* undo;
    } cases[] = {
        {"CREATE TABLE pin (bi_no char(10) REFERENCES curr_bill (bi_no) "
         "DEFERRABLE INITIALLY DEFERRED)",
         "DROP TABLE pin"},
        {"CREATE TRIGGER refuse BEFORE UPDATE OF bi_status ON curr_bill "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Emptying the table in each case makes the repair run again.
        exec(QStringLiteral("DELETE FROM curr_online_op"));
        a().curr_onlineid = 0;
        const QString before = states();
        exec(QString::fromUtf8(c.refusal));
        if (c.undo != nullptr) {
            // This row holds the reference that the deferred check rejects at commit.
            exec(QStringLiteral("INSERT INTO pin (bi_no) VALUES ('0100000001')"));
        }
        Driver d;
        // Answers the single notice box the failed repair shows.
        d.answerBoxes({1});
        ASSERT_EQ(login(d, QStringLiteral("张三"), QStringLiteral("PW")), QStringLiteral("ok"));
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].title, QStringLiteral("提示"));
        EXPECT_EQ(d.boxes()[0].text, QStringLiteral("在修正单据数据表时产生错误,无法修正"));
        EXPECT_EQ(states(), before);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM curr_bill_detail")).toLongLong(), 1);
        // After the rollback the connection is back in autocommit, so the login's own record is
        // committed on its own.
        EXPECT_TRUE(sqlca().autoCommit());
        EXPECT_EQ(onlineRows(), 1) << "the login's record is written after the rollback";
        if (c.undo != nullptr) {
            exec(QString::fromUtf8(c.undo));
        }
    }
}

// A database made before an index was added gets it when the administrator logs in while
// nobody else is online; other logins leave the database as it is.
TEST_F(RepairTest, OlderDatabaseGetsItsMissingIndexesAtTheAdministratorsLoginAlone) {
    // The index catalogue differs between a server database and the embedded engine, so the count
    // query is built for whichever one is in use.
    const QString catalog = dulo::testing::onServer()
                                ? QStringLiteral("pg_indexes WHERE indexname")
                                : QStringLiteral("sqlite_master WHERE type = 'index' AND name");
    const QString indexes = QStringLiteral(
                                "SELECT count(*) FROM %1 IN ('bill_kind_date', "
                                "'bill_date')")
                                .arg(catalog);
    // A freshly made schema has both indexes, and they are dropped to imitate an older database.
    ASSERT_EQ(scalar(indexes).toLongLong(), 2);
    exec(QStringLiteral("DROP INDEX bill_kind_date"));
    exec(QStringLiteral("DROP INDEX bill_date"));
    const QString admin = QString::fromUtf8(schema::kAdminName);
    const struct {
        const char* what;
        QString name;
        QString password;
        bool someoneOnline;
        qint64 indexes;
    } cases[] = {
        {"an operator", QStringLiteral("张三"), QStringLiteral("PW"), false, 0},
        {"the administrator beside another", admin, QString::fromLatin1(kAdminPassword), true, 0},
        {"the administrator alone", admin, QString::fromLatin1(kAdminPassword), false, 2},
        {"the administrator alone again", admin, QString::fromLatin1(kAdminPassword), false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM curr_online_op"));
        if (c.someoneOnline) {
            // A fresh record of operator 5 counts as someone else being online.
            exec(QStringLiteral("INSERT INTO curr_online_op (id, op_id, login_dt, curr_dt) "
                                "VALUES (1, 5, ?, ?)"),
                 {sqlca().serverNow(), sqlca().serverNow()});
        }
        Driver d;
        ASSERT_EQ(login(d, c.name, c.password), QStringLiteral("ok"));
        EXPECT_TRUE(d.boxes().empty());
        EXPECT_EQ(scalar(indexes).toLongLong(), c.indexes);
    }
}

TEST_F(LoginTest, FailedOnlineRecordKeepsTheOperatorInTheLogin) {
    // The trigger aborts every insert into curr_online_op. The window stays open and visible, the
    // box carries the database's own error text, and no "ok" is answered.
    exec(
        QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON curr_online_op "
                       "BEGIN SELECT RAISE(ABORT, 'online table is full'); END"));
    Driver d;
    d.answerBoxes({1});
    ui::message().clear();
    w_user_login* w = d.open<w_user_login>();
    fillLogin(d, *w, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(w));
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].title, QString());
    EXPECT_TRUE(d.boxes()[0].text.contains(QLatin1String("online table is full")))
        << d.boxes()[0].text.toStdString();
    EXPECT_NE(ui::message().stringParm, QStringLiteral("ok"));
}

// Another client holds the write lock past the busy time: the login stands on screen while it
// waits, then says why in one box, writes nothing, and goes through once the other is done.
TEST_F(LoginTest, ABusyDatabaseKeepsTheLoginOnScreenAndSaysWhy) {
    // A second connection to the same database, with autocommit off, holds the write lock until
    // its rollback.
    db::Transaction other;
    dulo::testing::setConnectValues(other, path(QString()));
    ASSERT_EQ(other.connect(), 0) << other.sqlErrText().toStdString();
    other.setAutoCommit(false);
    // The row the login writes first: a server locks rows, the embedded engine the whole file.
    ASSERT_EQ(other.execute(QStringLiteral("UPDATE system_status SET work_date = work_date")), 0);
    // A short busy time makes the login give up quickly instead of waiting at length for the lock.
    sqlca().setBusyTimeout(300);
    // The embedded engine tells when a wait begins (the server does not).
    std::vector<bool> upWhileWaiting;
    // Records at the start of each wait whether the login window is visible. It is only checked on
    // the embedded engine, since the server gives no such call.
    sqlca().setLockWaitHandler([&] {
        const w_user_login* w = ui::findWindow<w_user_login>();
        upWhileWaiting.push_back(w != nullptr && w->isVisible());
    });

    // BoxWatch records the boxes like the Driver does. d.up, expected to hold a single true for
    // the single box, checks that the login window stood on screen with it.
    BoxWatch<w_user_login> d;
    d.answerBoxes({1});
    ui::message().clear();
    w_user_login* w = d.open<w_user_login>();
    fillLogin(d, *w, QStringLiteral("超级用户"), QString::fromLatin1(kAdminPassword));
    ASSERT_TRUE(ui::isValid(w));
    ASSERT_EQ(d.boxes().size(), 1u) << d.boxes().back().text.toStdString();
    EXPECT_EQ(d.boxes()[0].title, QString());
    const QString text = d.boxes()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "数据库正忙:另一个客户端正在处理数据,这一步没有完成。请稍候片刻再试一次。\n")))
        << text.toStdString();
    // Text must follow the first line break, which is where the database's own message goes.
    EXPECT_GT(text.size(), text.indexOf(u'\n') + 1) << "the database's own text follows";
    EXPECT_EQ(d.up, std::vector<bool>{true});
    if (!dulo::testing::onServer()) {
        EXPECT_EQ(upWhileWaiting, std::vector<bool>{true});
    }
    EXPECT_EQ(onlineRows(), 0);
    EXPECT_NE(ui::message().stringParm, QStringLiteral("ok"));

    // Releasing the lock and clicking 确认 again retries with the same fields. This time it succeeds
    // with no box and writes one online record.
    ASSERT_EQ(other.rollback(), 0);
    d.clearBoxes();
    d.click(w->cb_ok);
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(ui::message().stringParm, QStringLiteral("ok"));
    EXPECT_EQ(onlineRows(), 1);
}

TEST_F(LoginTest, LastOperatorFileChoosesTheNameAndPasswordGetsTheFocus) {
    addOperator(5, QStringLiteral("张三"), QStringLiteral("PW"));
    {
        Driver d;
        w_user_login* w = d.open<w_user_login>();
        // Two entries: the administrator and operator 5.
        EXPECT_EQ(w->ddlb_1.totalItems(), 2);
        EXPECT_EQ(d.shownField(w->ddlb_1).text, QStringLiteral("超级用户"))
            << "no file: the lowest op_id";
        EXPECT_EQ(w->focusWidget(), &w->ddlb_1);
        EXPECT_TRUE(w->sle_2.text().isEmpty());
        // The first window is closed with cancel, so the next open starts fresh.
        d.click(w->cb_cancel);
        EXPECT_EQ(ui::message().stringParm, QStringLiteral("cancel"));
    }
    // Written in GBK with a CRLF ending, and readLastOperator decodes it back to the same name.
    writeLastOperator(path(QStringLiteral("dulo.dat")), QStringLiteral("张三"));
    QFile file(path(QStringLiteral("dulo.dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xd5\xc5\xc8\xfd\r\n")) << "the name in GBK";
    EXPECT_EQ(readLastOperator(path(QStringLiteral("dulo.dat"))), QStringLiteral("张三"));

    Driver d;
    w_user_login* w = d.open<w_user_login>();
    EXPECT_EQ(d.shownField(w->ddlb_1).text, QStringLiteral("张三"));
    // With the name taken from the file, focus goes straight to the password field.
    EXPECT_EQ(w->focusWidget(), &w->sle_2);
    d.click(w->cb_cancel);
    // A missing file reads as an empty name.
    EXPECT_EQ(readLastOperator(path(QStringLiteral("missing.dat"))), QString());
}

// After a refusal the operator types the password anew at once: the keys go into the password
// field, over the refused text, whether 确认 was clicked or reached by Tab and pressed by Space.
TEST_F(LoginTest, AfterARefusalTheNextTypedTextIsThePasswordTriedAgain) {
    struct Case {
        const char* what;
        bool byKeys;
    };
    // Tab from the password field reaches 确认, and Space presses it. Both routes must leave focus
    // ready for a second try.
    for (const Case& c : {Case{"确认 clicked", false}, Case{"确认 by Tab and Space", true}}) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM curr_online_op"));
        Driver d;
        d.answerBoxes({1});
        ui::message().clear();
        w_user_login* w = d.open<w_user_login>();
        d.choose(w->ddlb_1, QStringLiteral("超级用户"));
        d.typeKeys(w->sle_2, QStringLiteral("WRONG"));
        if (c.byKeys) {
            d.pressKey(Qt::Key_Tab);
            d.pressKey(Qt::Key_Space);
        } else {
            d.click(w->cb_ok);
        }
        ASSERT_EQ(d.boxes().size(), 1u) << "the first password is refused";
        ASSERT_TRUE(ui::isValid(w));
        // typeAtFocus types wherever focus now is. Success therefore shows that focus returned to
        // the password field and that the new text replaced WRONG rather than being added to it.
        d.typeAtFocus(QString::fromLatin1(kAdminPassword));
        d.pressKey(Qt::Key_Tab);
        d.pressKey(Qt::Key_Space);
        EXPECT_EQ(ui::message().stringParm, QStringLiteral("ok"));
        EXPECT_EQ(onlineRows(), 1);
    }
}

TEST_F(LoginTest, LastOperatorWhoNoLongerExistsChoosesNobody) {
    // A name with no operators row, so nothing in the list matches it.
    writeLastOperator(path(QStringLiteral("dulo.dat")), QStringLiteral("离职员工"));
    Driver d;
    d.answerBoxes({1});
    ui::message().clear();
    w_user_login* w = d.open<w_user_login>();
    // The window picks no name at all rather than falling back to the first operator.
    EXPECT_EQ(d.shownField(w->ddlb_1).text, QString()) << "not the first operator in his place";
    EXPECT_EQ(w->focusWidget(), &w->sle_2);
    // The administrator's password confirmed without choosing a name logs nobody in.
    d.type(w->sle_2, QString::fromLatin1(kAdminPassword));
    d.click(w->cb_ok);
    ASSERT_TRUE(ui::isValid(w));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, QStringLiteral("对不起！用户名或密码错误，请重试。"));
    EXPECT_EQ(onlineRows(), 0);
    d.click(w->cb_cancel);
}

}  // namespace
}  // namespace dulo::client::testing
