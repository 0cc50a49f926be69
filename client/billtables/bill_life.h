#pragma once
// The life of a bill in the database. A bill is written into the current tables and is pending
// there, or open in the one bill window that took it; posting archives it into the posted
// tables, from where the bill query copies it back into the current tables for viewing (the
// posted header marked as viewed) until the viewing window drops the copy; reverse posting
// drops the posted bill. Every statement that writes a bill's header or lines outside the bill
// window's own views is here, once: the bill window, the posting, the lists, the login's repair
// and the generated bills of the material quota all use these, and the archive, the copy back
// and the generated bills share one list of columns, so that a column of the bill tables is one
// edit.
//
// The statements answer the result code (0 or negative); sqlNRows tells the rows they changed.
// They neither commit nor roll back unless they say so: they run in the caller's transaction,
// or in auto-commit.

#include "client/billtables/bill_state.h"

#include <QDate>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <functional>
#include <optional>

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

// The header and lines tables of one place of a bill.
struct BillTables {
    QLatin1StringView header;
    QLatin1StringView lines;
};
inline constexpr BillTables kCurrentBill{QLatin1StringView("curr_bill"),
                                         QLatin1StringView("curr_bill_detail")};
inline constexpr BillTables kPostedBill{QLatin1StringView("bill"),
                                        QLatin1StringView("bill_detail")};

// A pending bill taken by the window that opens it: only while it is still pending, so that a
// bill open elsewhere stays there (no row changed).
[[nodiscard]] int takeBill(db::Transaction& sqlca, const QString& bino);
// The bill handed back by its closing window: pending again.
[[nodiscard]] int releaseBill(db::Transaction& sqlca, const QString& bino);
// The header and lines of the bill dropped from `tables` (the lines go with the header by the
// database's cascade): voiding, the viewed copy, a given-back number, posting, reversal.
[[nodiscard]] int dropBill(db::Transaction& sqlca, const BillTables& tables, const QString& bino);
// The viewed bill posted again, once its viewing window has closed.
[[nodiscard]] int endViewing(db::Transaction& sqlca, const QString& bino);
// Every bill dropped, pending and posted (the lines go with their headers), and every bill
// kind's numbering restarted at its first number: the system's reset. Stops at the first
// statement that fails and answers its code; the caller's transaction keeps the whole or none.
[[nodiscard]] int clearBills(db::Transaction& sqlca);
// The states that clients which ended with bill windows open left behind, put right: every
// posted bill in another state than posted is posted again and its copy in the current tables
// dropped; every current bill in another state than pending is pending again. Stops at the
// first statement that fails and answers its code; the caller's transaction keeps the whole or
// none.
[[nodiscard]] int restBills(db::Transaction& sqlca);
// The current bills written by an operator dropped, when he himself goes; his posted bills stay.
[[nodiscard]] int dropOperatorBills(db::Transaction& sqlca, const QString& opName);

// A bill's header as the window that holds it wrote or read it last: its number and the columns
// of the header by name, as the window's views read them. The number and the state alone do not
// tell a bill: once the numbering starts again, another client's new bill can stand under the
// same number, open as well.
struct BillHeader {
    QString bi_no;
    QVariantHash columns;
};
// The names of the columns of a bill's header.
[[nodiscard]] QStringList billHeaderColumns();

// Where the bill that a window holds stands. A header is the window's when every column but the
// state is the one the window knows, compared as the window's views read them (a date as a date,
// whatever time of day a header written by another program holds with it).
enum class HeldBill {
    Held,      // open (a posted bill shown for viewing: still viewed), the window's own
    Released,  // the same header, but pending: another client has handed it back (a posted bill:
               // posted again, its viewing ended by a login while nobody counted as online)
    Gone,      // no header under its number, or another bill's
};
// Where the open bill stands in the current tables, or nothing on a database error (sqlErrText
// tells). Inside a transaction on the server the header stays locked until it ends.
[[nodiscard]] std::optional<HeldBill> heldBill(db::Transaction& sqlca, const BillHeader& header);
// Where the posted bill that a window shows for viewing stands in the posted tables, likewise.
[[nodiscard]] std::optional<HeldBill> viewedBill(db::Transaction& sqlca, const BillHeader& header);

// The writes of a window's bill, each in one transaction with the check that the window still
// holds it: they answer where the bill stood, and only while it was the window's own did the
// write happen. Nothing on a database error (sqlErrText tells), and nothing changed.
//
// The bill handed back to the pending bills by its closing window.
[[nodiscard]] std::optional<HeldBill> releaseHeldBill(db::Transaction& sqlca,
                                                      const BillHeader& header);
// The bill voided: its header and lines dropped.
[[nodiscard]] std::optional<HeldBill> voidHeldBill(db::Transaction& sqlca,
                                                   const BillHeader& header);
// The posting operator written into the open bill's header.
[[nodiscard]] std::optional<HeldBill> writePostingOperator(db::Transaction& sqlca,
                                                           const BillHeader& header,
                                                           const QString& opName);
// The window's own `write` of its bill (a view's update: 0 done, -1 failed).
[[nodiscard]] std::optional<HeldBill> writeHeldBill(db::Transaction& sqlca,
                                                    const BillHeader& header,
                                                    const std::function<int()>& write);
// A view closing: the posted bill posted again and the viewed copy dropped, both or neither, only
// while the bill is still the one viewed (a copy left behind with the bill posted again would
// come back as a pending twin of the posted bill; with neither done the bill stays viewed and the
// next login drops the copy).
[[nodiscard]] std::optional<HeldBill> closeViewing(db::Transaction& sqlca,
                                                   const BillHeader& header);
// The viewed copy of a posted bill dropped from the current tables, inside the caller's
// transaction, only while it is the copy the window shows: the close of a view, and the
// reversal, whose copy goes with the posted bill (a copy left behind would come back from the
// next login's repair as a pending bill, to be posted a second time). 0, or negative.
[[nodiscard]] int dropViewedCopy(db::Transaction& sqlca, const BillHeader& header);
// An empty new bill gives its number back and goes, in one transaction: only while its kind still
// holds `next`, the number after it (a bill numbered meanwhile by another client keeps this one
// pending), and while the header under the number is still `held`, unless the window has voided
// it itself (`voided`). False, and nothing changed, when it cannot.
bool giveBackNumber(db::Transaction& sqlca, const QString& kind, const QString& next,
                    const BillHeader& held, bool voided);

// A bill that a job writes outside the bill window: pending in the current tables, no store,
// every other text of the header and of its lines empty.
struct GeneratedBill {
    QString bi_no;
    QString bt_id;
    QDate bi_date;
    QString bi_operator;
};
struct GeneratedLine {
    int bd_item = 0;
    QString mtrl_id;
    QString bd_units;
    QVariant bd_qntty;
    double bd_uprice = 0;
};
[[nodiscard]] int insertGeneratedHeader(db::Transaction& sqlca, const GeneratedBill& bill);
[[nodiscard]] int insertGeneratedLine(db::Transaction& sqlca, const QString& bino,
                                      const GeneratedLine& line);

// The open bill moved into the posted tables, inside the caller's transaction: its header and
// its `lines` lines copied, the current header dropped. 0 when each statement changed exactly
// the rows it must, 1 when one did not, negative on a database error.
[[nodiscard]] int archiveBill(db::Transaction& sqlca, const QString& bino, qint64 lines);
// The posted bill copied back into the current tables for viewing, and marked viewed, in one
// transaction of its own: only a bill still posted, so that two clients never view one bill at
// once. False, and nothing changed, when it cannot.
[[nodiscard]] bool copyBack(db::Transaction& sqlca, const QString& bino);

}  // namespace dulo::client
