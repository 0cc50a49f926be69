/*
 * Test helpers that write rows with exec and bound values. Ids are widened to qint64, and text is
 * read as UTF-8, except for bill table names and numbers, which are read as Latin-1. Two readers
 * return the operator list and one stored password.
 */
#pragma once
// The stock fixture (the administrator logged in, stores, grid lines, boxes, screenshots) with
// operators, store rights, logins and bills put in directly.

#include <QStringList>

#include "tests/client/stock/stock_fixture.h"

namespace dulo::client::testing {

class AdminDatabase : public StockDatabase {
  protected:
    // The password is stored exactly as given, unhashed, so tests can compare storedPassword with
    // the same text.
    void addOperator(long id, const char* name, const char* password) {
        exec(QStringLiteral("INSERT INTO operators (op_id, op_name, op_pswd) VALUES (?, ?, ?)"),
             {static_cast<qint64>(id), QString::fromUtf8(name), QString::fromUtf8(password)});
    }
    void addRight(long oprtId, long opId, const char* store) {
        exec(QStringLiteral("INSERT INTO oprt_power (oprt_id, op_id, sc_id) VALUES (?, ?, ?)"),
             {static_cast<qint64>(oprtId), static_cast<qint64>(opId), QString::fromUtf8(store)});
    }
    // A login; `logout` empty leaves it open.
    void addLogin(long id, long opId, const char* login, const char* logout) {
        // curr_dt takes the logout time, or the login time when logout is empty. logout must be a
        // non-null pointer, since its first character is read.
        exec(QStringLiteral("INSERT INTO curr_online_op (id, op_id, login_dt, logout_dt, curr_dt) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {static_cast<qint64>(id), static_cast<qint64>(opId), QString::fromUtf8(login),
              *logout ? QVariant(QString::fromUtf8(logout)) : QVariant(),
              QString::fromUtf8(*logout ? logout : login)});
    }
    // A bill with one line, current or posted.
    void addBill(const char* table, const char* no, const char* date, const char* op) {
        const QString t = QString::fromLatin1(table);
        // The table name is spliced into the SQL text, because a placeholder cannot stand for a
        // name. bt_id is the first two characters of the number: "0100000001" gives "01".
        exec(QStringLiteral("INSERT INTO %1 (bi_no, bt_id, bi_date, bi_status, bi_operator, sc_id) "
                            "VALUES (?, ?, ?, 0, ?, '001')")
                 .arg(t),
             {QString::fromLatin1(no), QString::fromLatin1(no).left(2), QString::fromUtf8(date),
              QString::fromUtf8(op)});
        exec(QStringLiteral("INSERT INTO %1_detail (bi_no, bd_item, mtrl_id, bd_qntty) "
                            "VALUES (?, 1, 'A00001', 1)")
                 .arg(t),
             {QString::fromLatin1(no)});
    }

    QStringList operators() {
        // Each row is "id|name", ordered by id, e.g. "0|超级用户" first.
        return rows(QStringLiteral("SELECT op_id, op_name FROM operators ORDER BY op_id"));
    }
    QVariant storedPassword(const char* name) {
        return value(QStringLiteral("SELECT op_pswd FROM operators WHERE op_name = ?"),
                     {QString::fromUtf8(name)});
    }
};

}  // namespace dulo::client::testing
