// A client that posts bills on its own connection, for the crash and concurrency tests.
//
//   posting_worker crash <folder> <kill-at>
//       runs a fixed run of receipts, issues and transfers, reversing some of them at once, and
//       kills itself (SIGKILL) when the database is about to run its <kill-at>-th statement
//       (0: never); at the end prints "statements N".
//   posting_worker client <folder> <id> <bills>
//       posts <bills> small receipts (at a price of its own) and issues on the same goods as
//       the other clients, every third bill with a line of the second goods too, before or
//       after the first, and prints "posted <no>" or "failed <no> <warnings>" for each.
// <folder> is a working folder: its database file, or the server its settings name.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QSqlDatabase>

#include <csignal>
#include <cstdio>
#include <vector>

#include "client/bills/posting.h"
#include "runtime/db/engine.h"
#include "runtime/db/transaction.h"
#include "tests/support/engine.h"

namespace {

using dulo::client::PostingBill;
using dulo::db::Transaction;

long statements = 0;
long killAt = 0;

int countStatement(unsigned, void*, void*, void*) {
    if (++statements == killAt) {
        std::raise(SIGKILL);
    }
    return 0;
}

struct Line {
    const char* mtrl;
    const char* units;
    double q;
    double u;
};

bool exec(Transaction& tx, const QString& sql, const dulo::db::Values& values = {}) {
    if (tx.execute(sql, values) < 0) {
        fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(tx.sqlErrText()));
        return false;
    }
    return true;
}

// Takes the kind's next number as a new bill window does, and writes the bill open in a window,
// with a sequence number in its remark that orders all bills of the run.
QString newBill(Transaction& tx, const QString& kind, const QString& store, const QVariant& issuing,
                std::initializer_list<Line> lines) {
    QString no;
    tx.selectInto(QStringLiteral("SELECT bt_next_bino FROM bill_type WHERE bt_id = ?"), {kind},
                  {&no});
    const QString next =
        kind + QStringLiteral("%1").arg(no.mid(2).toLongLong() + 1, 8, 10, QLatin1Char('0'));
    exec(tx, QStringLiteral("UPDATE bill_type SET bt_next_bino = ? WHERE bt_id = ?"), {next, kind});
    qint64 seq = 0;
    tx.selectInto(
        QStringLiteral("SELECT coalesce(max(CAST(bi_rmk AS integer)), 0) + 1 FROM (SELECT bi_rmk "
                       "FROM bill UNION ALL SELECT bi_rmk FROM curr_bill)"),
        {}, {&seq});
    exec(tx,
         QStringLiteral("INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, sc_deptid, "
                        "bi_dept, bi_operator, bi_rmk, bi_status) VALUES (?, ?, "
                        "'2026-12-14', ?, ?, '生产部', 'worker', ?, 1)"),
         {no, kind, store, issuing, QString::number(seq)});
    int item = 0;
    for (const Line& l : lines) {
        exec(tx,
             QStringLiteral("INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, "
                            "bd_units, bd_qntty, bd_uprice) VALUES (?, ?, ?, ?, ?, ?)"),
             {no, ++item, QString::fromUtf8(l.mtrl), QString::fromUtf8(l.units), l.q, l.u});
    }
    return no;
}

bool post(Transaction& tx, const QString& no) {
    const std::optional<PostingBill> bill = dulo::client::readCurrentBill(tx, no.left(2), no);
    return bill && dulo::client::postBill(tx, *bill).ok;
}

// Copies the posted bill back for viewing, reverses it and closes the view, as the bill query
// and the bill window do.
void reverse(Transaction& tx, const QString& no) {
    // The copy-back and the closing are each one step here, so that the books can be checked
    // between any two statements.
    tx.setAutoCommit(false);
    exec(tx, QStringLiteral("INSERT INTO curr_bill SELECT * FROM bill WHERE bi_no = ?"), {no});
    exec(tx,
         QStringLiteral("INSERT INTO curr_bill_detail SELECT * FROM bill_detail WHERE bi_no "
                        "= ?"),
         {no});
    exec(tx, QStringLiteral("UPDATE bill SET bi_status = 3 WHERE bi_no = ?"), {no});
    tx.setAutoCommit(true);
    const std::optional<PostingBill> bill = dulo::client::readCurrentBill(tx, no.left(2), no);
    if (bill) {
        (void)dulo::client::reverseBill(tx, *bill);
    }
    tx.setAutoCommit(false);
    exec(tx, QStringLiteral("UPDATE bill SET bi_status = 1 WHERE bi_no = ?"), {no});
    exec(tx, QStringLiteral("DELETE FROM curr_bill WHERE bi_no = ?"), {no});
    tx.setAutoCommit(true);
}

int crash(Transaction& tx) {
    const QString s01 = QStringLiteral("S01");
    const QString s02 = QStringLiteral("S02");
    for (int i = 0; i < 4; ++i) {
        post(tx,
             newBill(tx, QStringLiteral("01"), s01, {},
                     {{"G00001", "个", 2.0 + i, 2.0 + 0.37 * i}, {"G00002", "箱", 1, 30.0 + i}}));
        const QString issue = newBill(tx, QStringLiteral("02"), s01, {},
                                      {{"G00001", "个", 1, 0}, {"G00002", "个", 3, 0}});
        if (post(tx, issue) && i % 2 == 1) {
            reverse(tx, issue);
        }
        const QString transfer =
            newBill(tx, QStringLiteral("08"), s02, s01, {{"G00001", "个", 1, 0}});
        if (post(tx, transfer) && i % 3 == 0) {
            reverse(tx, transfer);
        }
    }
    printf("statements %ld\n", statements);
    return 0;
}

int client(Transaction& tx, int id, int bills) {
    for (int i = 1; i <= bills; ++i) {
        // Receipts and issues alternate; an issue may find the stock gone and fail.
        const bool receipt = (i + id) % 2 == 0;
        const QString kind = receipt ? QStringLiteral("01") : QStringLiteral("02");
        const QString no = kind + QStringLiteral("%1").arg(id * 10000 + i, 8, 10, QLatin1Char('0'));
        const double q = 1 + (i * 7 + id) % 5;
        const double price = receipt ? 2.5 + 0.01 * id : 0;
        exec(tx,
             QStringLiteral("INSERT INTO curr_bill (bi_no, bt_id, sc_id, bi_dept, "
                            "bi_operator, bi_status) VALUES (?, ?, 'S01', '生产部', "
                            "'worker', 1)"),
             {no, kind});
        // Two goods in either order: the postings must not wait for each other in a circle.
        std::vector<Line> lines{{"G00001", "个", q, price}};
        if (i % 3 == 0) {
            lines.push_back({"G00002", "箱", 1, price * 12});
        } else if (i % 3 == 1) {
            lines.insert(lines.begin(), {"G00002", "个", q, price});
        }
        int item = 0;
        for (const Line& l : lines) {
            exec(tx,
                 QStringLiteral("INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, "
                                "bd_units, bd_qntty, bd_uprice) VALUES (?, ?, ?, ?, ?, ?)"),
                 {no, ++item, QString::fromUtf8(l.mtrl), QString::fromUtf8(l.units), l.q, l.u});
        }
        const std::optional<PostingBill> bill = dulo::client::readCurrentBill(tx, kind, no);
        const dulo::client::PostingResult result =
            bill ? dulo::client::postBill(tx, *bill) : dulo::client::PostingResult{};
        QStringList warnings;
        for (const dulo::client::PostingBox& box : result.warnings) {
            warnings << box.text;
        }
        if (result.ok) {
            printf("posted %s\n", qPrintable(no));
        } else {
            printf("failed %s %s\n", qPrintable(no),
                   warnings.isEmpty() ? "-" : qPrintable(warnings.join(QLatin1Char('|'))));
        }
        fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        return 64;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    Transaction tx;
    // The folder's database: its file, or the server its settings name.
    dulo::testing::setConnectValues(tx, QString::fromLocal8Bit(argv[2]));
    if (tx.connect() != 0) {
        fprintf(stderr, "connect: %s\n", qPrintable(tx.sqlErrText()));
        return 1;
    }
    if (mode == QLatin1String("crash") && argc >= 4) {
        killAt = atol(argv[3]);
        sqlite3* handle = dulo::db::engine::handleOf(
            QSqlDatabase::database(QSqlDatabase::connectionNames().value(0), false));
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, countStatement, nullptr);
        return crash(tx);
    }
    if (mode == QLatin1String("client") && argc >= 5) {
        return client(tx, atoi(argv[3]), atoi(argv[4]));
    }
    return 64;
}
