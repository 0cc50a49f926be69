/*
 * Holds the database work of the login and of the frame, all run on the caller's db::Transaction:
 * the password match over the operators of a name, the server time stamped into system_status and
 * read back, the online records in curr_online_op with their heartbeat and logout, the bill
 * repair, and the last-operator file. stampServerTime and heartbeat both write the server time and
 * then read it back, so the time they use is the one the server just wrote. The login calls
 * matchOperator, then stampServerTime, then insertOnlineRecord with that time, and
 * insertOnlineRecord finds its new row again through that same login time.
 */
#include "client/app/operators_online.h"

#include "client/billtables/bill_life.h"
#include "client/password/password.h"
#include "runtime/db/transaction.h"
#include "runtime/db/work.h"
#include "runtime/sys/files.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

std::optional<OperatorMatch> matchOperator(db::Transaction& sqlca, const QString& name,
                                           const QString& password) {
    std::optional<OperatorMatch> match;
    // The callback answers true to go on to the next row and false once a password matches, so
    // with the ORDER BY two operators sharing a name and a password resolve to the smaller op_id.
    sqlca.select(QStringLiteral("SELECT op_id, op_pswd FROM operators WHERE op_name = ? "
                                "ORDER BY op_id"),
                 {name}, [&](const db::Row& row) {
                     // Column 1 is op_pswd. The comparison is left entirely to gf_password_check.
                     const QString stored = row.value(1, db::ValueType::Char).toString();
                     if (!gf_password_check(password, stored)) {
                         return true;
                     }
                     // Any stored value without the "pbkdf2-sha256$" prefix counts as plain. For
                     // example, a stored "ABC" matched by a typed "ABC" gives plainPassword true,
                     // so the login then replaces it with its hash.
                     match = OperatorMatch{
                         static_cast<long>(row.value(0, db::ValueType::Long).toLongLong()),
                         !stored.startsWith(QLatin1String("pbkdf2-sha256$"))};
                     return false;
                 });
    return match;
}

void hashPlainPassword(db::Transaction& sqlca, long opId, const QString& password) {
    sqlca.execute(QStringLiteral("UPDATE operators SET op_pswd = ? WHERE op_id = ?"),
                  {gf_password_hash(password), qint64(opId)});
}

namespace {

// Touches only the row with id 1 of system_status, and reports success only when execute answers
// 0.
bool writeServerTime(db::Transaction& sqlca) {
    return sqlca.execute(
               QStringLiteral("UPDATE system_status SET work_date = now() WHERE id = 1")) == 0;
}

QDateTime readServerTime(db::Transaction& sqlca) {
    // A default QDateTime is invalid, so when the select fills nothing the caller gets an invalid
    // time.
    QDateTime workDate;
    sqlca.selectInto(QStringLiteral("SELECT work_date FROM system_status WHERE id = 1"), {},
                     {&workDate});
    return workDate;
}

}  // namespace

QDateTime stampServerTime(db::Transaction& sqlca) {
    // The time read back after a failed write is some other login's, not this one's.
    if (!writeServerTime(sqlca)) {
        return {};
    }
    return readServerTime(sqlca);
}

bool isAlive(const QDateTime& currDt, const QDateTime& loginTime) {
    if (!currDt.isValid() || !loginTime.isValid()) {
        return false;
    }
    // secsTo answers loginTime minus currDt. A heartbeat at 10:00:00 with a login at 10:00:05
    // gives 5, which is alive; a login at 10:00:12 gives 12, which is not. A heartbeat after the
    // login gives a negative number and so counts as alive.
    return currDt.secsTo(loginTime) < 10;
}

bool repairInterruptedBills(db::Transaction& sqlca) {
    // The guard's commit is reached only when restBills answers 0 or more.
    db::Work work(sqlca);
    // A failure leaves the rollback to the guard.
    return restBills(sqlca) >= 0 && work.commit();
}

std::vector<OnlineRecord> openOnlineRecords(db::Transaction& sqlca) {
    view::DataStore dw_2(QStringLiteral("dw_curr_online"));
    // Database errors of the view raise no box here; the caller sees at most an empty list.
    dw_2.setDbErrorHandler([](const view::DbError&) { return view::dberror::Quiet; });
    dw_2.setTransObject(sqlca);
    dw_2.retrieve();
    // Only the records without a logout time stay, and rows count from 1.
    dw_2.setFilter(QStringLiteral("isnull(logout_dt)"));
    dw_2.filter();
    std::vector<OnlineRecord> records;
    for (int row = 1; row <= dw_2.rowCount(); ++row) {
        // An empty id or op_id comes through as 0.
        records.push_back(
            {static_cast<long>(dw_2.getItemLong(row, QStringLiteral("id")).value_or(0)),
             static_cast<long>(dw_2.getItemLong(row, QStringLiteral("op_id")).value_or(0))});
    }
    return records;
}

QDateTime onlineHeartbeat(db::Transaction& sqlca, long opId, long id) {
    QDateTime currDt;
    sqlca.selectInto(
        QStringLiteral("SELECT curr_dt FROM curr_online_op WHERE op_id = ? AND id = ?"),
        {qint64(opId), qint64(id)}, {&currDt});
    return currDt;
}

long insertOnlineRecord(db::Transaction& sqlca, long opId, const QDateTime& loginTime) {
    // The number is taken inside the insert, so two clients logging in at once cannot both
    // take it.
    if (sqlca.execute(QStringLiteral("INSERT INTO curr_online_op (id, op_id, login_dt, "
                                     "logout_dt, curr_dt) SELECT coalesce(max(id), 0) + 1, ?, ?, "
                                     "NULL, ? FROM curr_online_op"),
                      {qint64(opId), loginTime, loginTime}) < 0) {
        // A negative code from execute means the insert failed; 0 is never a valid record number,
        // since numbering starts at max(id) + 1 over a table that begins at 0.
        return 0;
    }
    qint64 id = 0;
    // The pair of op_id and login_dt finds the row just inserted; max picks the newest if an older
    // record shares both values.
    if (sqlca.selectInto(QStringLiteral("SELECT max(id) FROM curr_online_op WHERE op_id = ? "
                                        "AND login_dt = ?"),
                         {qint64(opId), loginTime}, {&id}) != 0) {
        return 0;
    }
    return static_cast<long>(id);
}

void heartbeat(db::Transaction& sqlca, long opId, long onlineId, int waitMs) {
    if (!sqlca.isConnected()) {
        return;  // backup or restore under way: the next tick tries again
    }
    if (sqlca.connectionLost()) {
        return;  // the operator's next action connects again, not a tick every two seconds
    }
    // The frame's thread runs the tick: waiting the connection's full busy time for each write
    // would freeze the operator's window while another client writes.
    const int usual = sqlca.busyTimeout();
    sqlca.setBusyTimeout(waitMs);
    if (!sqlca.connectionLost() && writeServerTime(sqlca)) {
        // curr_dt moves on only when both the write and the read back succeed. Ticks that keep
        // failing therefore leave the old heartbeat in place, and after 10 seconds the record no
        // longer counts as alive for a new login.
        if (const QDateTime now = readServerTime(sqlca); now.isValid()) {
            sqlca.execute(
                QStringLiteral("UPDATE curr_online_op SET curr_dt = ? WHERE op_id = ? AND id = ?"),
                {now, qint64(opId), qint64(onlineId)});
        }
    }
    // No return lies between the change and this line, so the usual busy time always comes back
    // once it has been lowered.
    sqlca.setBusyTimeout(usual);
}

int logout(db::Transaction& sqlca, long opId, long onlineId) {
    // The logout time is the last heartbeat, not the present moment. The answer is execute's code,
    // negative on error.
    return sqlca.execute(
        QStringLiteral("UPDATE curr_online_op SET logout_dt = curr_dt WHERE id = ? AND op_id = ?"),
        {qint64(onlineId), qint64(opId)});
}

QString readLastOperator(const QString& path) {
    // Stays empty when the file cannot be opened.
    QString name = QStringLiteral("");
    // Only a handle above 0 means the file was opened, and only then is it read and closed.
    const int file = sys::fileOpen(path, sys::FileMode::Read);
    if (file > 0) {
        sys::fileRead(file, &name);
        sys::fileClose(file);
    }
    return name;
}

void writeLastOperator(const QString& path, const QString& name) {
    // Write mode replaces whatever the file held before.
    const int file = sys::fileOpen(path, sys::FileMode::Write);
    if (file > 0) {
        sys::fileWrite(file, name);
        sys::fileClose(file);
    }
}

}  // namespace dulo::client
