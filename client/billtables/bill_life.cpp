#include "client/billtables/bill_life.h"

#include <QStringList>

#include <optional>
#include <utility>

#include "runtime/db/transaction.h"
#include "runtime/db/value.h"
#include "runtime/db/work.h"

namespace dulo::client {

namespace {

// The columns of a bill's header and of its lines, alike in both places.
constexpr QLatin1StringView kHeaderColumns(
    "bi_date, bi_dept, bi_handle, bi_master, bi_no, bi_operator, bi_rmk, bi_status, bt_id, "
    "sc_deptid, sc_handle, sc_id, sc_master");
constexpr QLatin1StringView kLineColumns(
    "bd_fj1, bd_fj2, bd_item, bd_qntty, bd_rmk, bd_units, bd_uprice, bi_no, mtrl_id");

int state(BillState s) {
    return int(s);
}

// The host value places of a list of columns: "?, ?, …".
QString placesFor(QLatin1StringView columns) {
    QStringList places(QString(columns).count(u',') + 1, QStringLiteral("?"));
    return places.join(QStringLiteral(", "));
}

// The header of the bill copied as it stands from one place into the other, only while it has
// `fromState` there.
int copyHeader(db::Transaction& sqlca, const BillTables& from, const BillTables& to,
               const QString& bino, BillState fromState) {
    return sqlca.execute(QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2 "
                                        "WHERE bi_no = ? AND bi_status = ?")
                             .arg(to.header, from.header, kHeaderColumns),
                         {bino, state(fromState)});
}

int copyLines(db::Transaction& sqlca, const BillTables& from, const BillTables& to,
              const QString& bino) {
    return sqlca.execute(QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2 WHERE bi_no = ?")
                             .arg(to.lines, from.lines, kLineColumns),
                         {bino});
}

// The state of the header in `tables` moved from `from` (any, when none) to `to`.
int moveState(db::Transaction& sqlca, const BillTables& tables, const QString& bino,
              std::optional<BillState> from, BillState to) {
    if (!from) {
        return sqlca.execute(
            QStringLiteral("UPDATE %1 SET bi_status = ? WHERE bi_no = ?").arg(tables.header),
            {state(to), bino});
    }
    return sqlca.execute(
        QStringLiteral("UPDATE %1 SET bi_status = ? WHERE bi_no = ? AND bi_status = ?")
            .arg(tables.header),
        {state(to), bino, state(*from)});
}

// The type each column of a bill's header is read in by the window's views.
db::ValueType headerType(const QString& column) {
    if (column == QLatin1String("bi_date")) {
        return db::ValueType::Date;
    }
    if (column == QLatin1String("bi_status")) {
        return db::ValueType::Long;
    }
    return db::ValueType::Char;
}

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isNull());
}

// Two values of a header's column alike as the window reads them; no value on both sides counts
// as alike.
bool alike(const QVariant& a, const QVariant& b) {
    if (isNull(a) || isNull(b)) {
        return isNull(a) && isNull(b);
    }
    return a.toString() == b.toString();
}

// Where the header under the number stands in `tables`: its state when it is the one `header`
// holds, every column but the state alike; nothing under the number or another bill's header
// leaves `state` empty. Locked inside a transaction on the server. 0, or negative.
int readHeld(db::Transaction& sqlca, const BillTables& tables, const BillHeader& header,
             std::optional<qint64>* state) {
    const QStringList columns = billHeaderColumns();
    state->reset();
    bool same = false;
    qint64 status = -1;
    const qint64 read =
        sqlca.select(QStringLiteral("SELECT %1 FROM %2 WHERE bi_no = ? FOR UPDATE")
                         .arg(kHeaderColumns, tables.header),
                     {header.bi_no}, [&](const db::Row& r) {
                         same = true;
                         for (int i = 0; i < columns.size(); ++i) {
                             const QString& column = columns[i];
                             const QVariant stored = r.value(i, headerType(column));
                             if (column == QLatin1String("bi_status")) {
                                 status = isNull(stored) ? -1 : stored.toLongLong();
                             } else if (column != QLatin1String("bi_no") &&
                                        !alike(stored, header.columns.value(column))) {
                                 same = false;
                             }
                         }
                         return false;
                     });
    if (read < 0) {
        return sqlca.sqlCode() < 0 ? sqlca.sqlCode() : -1;
    }
    if (same) {
        *state = status;
    }
    return 0;
}

// Where a window's bill stands by the state of its header in `tables`: `held` while the window
// holds it, `released` once another client has put it in its state of rest.
std::optional<HeldBill> whereHeld(db::Transaction& sqlca, const BillTables& tables,
                                  const BillHeader& header, BillState held, BillState released) {
    std::optional<qint64> status;
    if (readHeld(sqlca, tables, header, &status) < 0) {
        return std::nullopt;
    }
    if (status == qint64(held)) {
        return HeldBill::Held;
    }
    if (status == qint64(released)) {
        return HeldBill::Released;
    }
    return HeldBill::Gone;
}

// `write` done in one transaction with the check where the bill stands, only while the window
// holds it: where it stood, or nothing when a statement or the commit failed.
template <typename Write>
std::optional<HeldBill> whileHeld(db::Transaction& sqlca, const BillHeader& header, Write write) {
    db::Work work(sqlca);
    const std::optional<HeldBill> where = heldBill(sqlca, header);
    if (!where) {
        return std::nullopt;
    }
    if (*where == HeldBill::Held && write() < 0) {
        return std::nullopt;
    }
    if (!work.commit()) {
        return std::nullopt;
    }
    return where;
}

// Whether the statement ran and changed exactly `rows` rows.
bool changed(db::Transaction& sqlca, int rc, qint64 rows) {
    return rc >= 0 && sqlca.sqlNRows() == rows;
}

}  // namespace

int takeBill(db::Transaction& sqlca, const QString& bino) {
    return moveState(sqlca, kCurrentBill, bino, BillState::Pending, BillState::Open);
}

int releaseBill(db::Transaction& sqlca, const QString& bino) {
    return moveState(sqlca, kCurrentBill, bino, std::nullopt, BillState::Pending);
}

int dropBill(db::Transaction& sqlca, const BillTables& tables, const QString& bino) {
    return sqlca.execute(QStringLiteral("DELETE FROM %1 WHERE bi_no = ?").arg(tables.header),
                         {bino});
}

int endViewing(db::Transaction& sqlca, const QString& bino) {
    return moveState(sqlca, kPostedBill, bino, std::nullopt, BillState::Posted);
}

std::optional<HeldBill> closeViewing(db::Transaction& sqlca, const BillHeader& header) {
    db::Work work(sqlca);
    const std::optional<HeldBill> where = viewedBill(sqlca, header);
    if (!where) {
        return std::nullopt;
    }
    if (*where != HeldBill::Held) {
        return where;  // posted again by a login's repair, or gone: nothing is the window's
    }
    if (endViewing(sqlca, header.bi_no) < 0 || dropViewedCopy(sqlca, header) < 0 ||
        !work.commit()) {
        return std::nullopt;
    }
    return where;
}

int dropViewedCopy(db::Transaction& sqlca, const BillHeader& header) {
    const std::optional<HeldBill> copy = heldBill(sqlca, header);
    if (!copy) {
        return sqlca.sqlCode() < 0 ? sqlca.sqlCode() : -1;
    }
    return *copy == HeldBill::Held ? dropBill(sqlca, kCurrentBill, header.bi_no) : 0;
}

bool giveBackNumber(db::Transaction& sqlca, const QString& kind, const QString& next,
                    const BillHeader& held, bool voided) {
    db::Work work(sqlca);
    if (!voided && heldBill(sqlca, held) != HeldBill::Held) {
        return false;
    }
    return changed(sqlca,
                   sqlca.execute(QStringLiteral("UPDATE bill_type SET bt_next_bino = ? "
                                                "WHERE bt_id = ? AND bt_next_bino = ?"),
                                 {held.bi_no, kind, next}),
                   1) &&
           (voided || dropBill(sqlca, kCurrentBill, held.bi_no) >= 0) && work.commit();
}

int clearBills(db::Transaction& sqlca) {
    for (const BillTables* tables : {&kCurrentBill, &kPostedBill}) {
        if (const int rc = sqlca.execute(QStringLiteral("DELETE FROM %1").arg(tables->header));
            rc < 0) {
            return rc;
        }
    }
    return sqlca.execute(QStringLiteral("UPDATE bill_type SET bt_next_bino = bt_id || '00000001'"));
}

int restBills(db::Transaction& sqlca) {
    const int posted = state(BillState::Posted);
    const int pending = state(BillState::Pending);
    // The copies first, while the viewed bills still say which they are.
    if (const int rc = sqlca.execute(
            QStringLiteral("DELETE FROM %1 WHERE bi_no IN (SELECT bi_no FROM %2 WHERE bi_status "
                           "<> ? OR bi_status IS NULL)")
                .arg(kCurrentBill.header, kPostedBill.header),
            {posted});
        rc < 0) {
        return rc;
    }
    for (const auto& [tables, rest] :
         {std::pair{&kPostedBill, posted}, std::pair{&kCurrentBill, pending}}) {
        if (const int rc = sqlca.execute(
                QStringLiteral(
                    "UPDATE %1 SET bi_status = ? WHERE bi_status <> ? OR bi_status IS NULL")
                    .arg(tables->header),
                {rest, rest});
            rc < 0) {
            return rc;
        }
    }
    return 0;
}

int dropOperatorBills(db::Transaction& sqlca, const QString& opName) {
    return sqlca.execute(
        QStringLiteral("DELETE FROM %1 WHERE bi_operator = ?").arg(kCurrentBill.header), {opName});
}

QStringList billHeaderColumns() {
    return QString(kHeaderColumns).split(QStringLiteral(", "));
}

std::optional<HeldBill> heldBill(db::Transaction& sqlca, const BillHeader& header) {
    return whereHeld(sqlca, kCurrentBill, header, BillState::Open, BillState::Pending);
}

std::optional<HeldBill> viewedBill(db::Transaction& sqlca, const BillHeader& header) {
    return whereHeld(sqlca, kPostedBill, header, BillState::Viewed, BillState::Posted);
}

std::optional<HeldBill> releaseHeldBill(db::Transaction& sqlca, const BillHeader& header) {
    return whileHeld(sqlca, header, [&] { return releaseBill(sqlca, header.bi_no); });
}

std::optional<HeldBill> voidHeldBill(db::Transaction& sqlca, const BillHeader& header) {
    return whileHeld(sqlca, header, [&] { return dropBill(sqlca, kCurrentBill, header.bi_no); });
}

std::optional<HeldBill> writePostingOperator(db::Transaction& sqlca, const BillHeader& header,
                                             const QString& opName) {
    return whileHeld(sqlca, header, [&] {
        return sqlca.execute(QStringLiteral("UPDATE %1 SET bi_operator = ? WHERE bi_no = ?")
                                 .arg(kCurrentBill.header),
                             {opName, header.bi_no});
    });
}

std::optional<HeldBill> writeHeldBill(db::Transaction& sqlca, const BillHeader& header,
                                      const std::function<int()>& write) {
    return whileHeld(sqlca, header, write);
}

int insertGeneratedHeader(db::Transaction& sqlca, const GeneratedBill& bill) {
    const QString empty = QStringLiteral("");
    // The values in the order of kHeaderColumns.
    return sqlca.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(kCurrentBill.header, kHeaderColumns, placesFor(kHeaderColumns)),
                         {bill.bi_date, empty, empty, empty, bill.bi_no, bill.bi_operator, empty,
                          state(BillState::Pending), bill.bt_id, empty, empty, QVariant(), empty});
}

int insertGeneratedLine(db::Transaction& sqlca, const QString& bino, const GeneratedLine& line) {
    const QString empty = QStringLiteral("");
    // The values in the order of kLineColumns.
    return sqlca.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(kCurrentBill.lines, kLineColumns, placesFor(kLineColumns)),
                         {empty, empty, line.bd_item, line.bd_qntty, empty, line.bd_units,
                          line.bd_uprice, bino, line.mtrl_id});
}

int archiveBill(db::Transaction& sqlca, const QString& bino, qint64 lines) {
    // A statement that changes the wrong rows does not stop the others: the caller rolls the
    // whole back. A database error does, as no statement runs after it.
    bool exact = true;
    const auto ran = [&](int rc, qint64 rows) {
        exact = exact && changed(sqlca, rc, rows);
        return rc >= 0;
    };
    if (!ran(copyHeader(sqlca, kCurrentBill, kPostedBill, bino, BillState::Open), 1) ||
        !ran(copyLines(sqlca, kCurrentBill, kPostedBill, bino), lines) ||
        !ran(dropBill(sqlca, kCurrentBill, bino), 1)) {
        return sqlca.sqlCode();
    }
    return exact ? 0 : 1;
}

bool copyBack(db::Transaction& sqlca, const QString& bino) {
    db::Work work(sqlca);
    return changed(sqlca, copyHeader(sqlca, kPostedBill, kCurrentBill, bino, BillState::Posted),
                   1) &&
           copyLines(sqlca, kPostedBill, kCurrentBill, bino) >= 0 &&
           changed(sqlca, moveState(sqlca, kPostedBill, bino, BillState::Posted, BillState::Viewed),
                   1) &&
           work.commit();
}

}  // namespace dulo::client
