#include "client/billtables/bill_life.h"

#include <QStringList>

#include <optional>
#include <utility>

#include "runtime/db/transaction.h"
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

// The condition that finds the header under its number as `header` holds it, every column but
// the state alike (no value on both sides counts as alike), and its host values.
QString sameHeader(const BillHeader& header, db::Values* values) {
    QString where = QStringLiteral("bi_no = ?");
    *values = {header.bi_no};
    for (const QString& column : billHeaderColumns()) {
        if (column == QLatin1String("bi_no") || column == QLatin1String("bi_status")) {
            continue;
        }
        const QVariant value = header.columns.value(column);
        where += QStringLiteral(" AND (%1 = ? OR (%1 IS NULL AND ? IS NULL))").arg(column);
        *values << value << value;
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

bool closeViewing(db::Transaction& sqlca, const QString& bino) {
    db::Work work(sqlca);
    return endViewing(sqlca, bino) >= 0 && dropBill(sqlca, kCurrentBill, bino) >= 0 &&
           work.commit();
}

bool giveBackNumber(db::Transaction& sqlca, const QString& kind, const QString& bino,
                    const QString& next) {
    db::Work work(sqlca);
    return changed(sqlca,
                   sqlca.execute(QStringLiteral("UPDATE bill_type SET bt_next_bino = ? "
                                                "WHERE bt_id = ? AND bt_next_bino = ?"),
                                 {bino, kind, next}),
                   1) &&
           dropBill(sqlca, kCurrentBill, bino) >= 0 && work.commit();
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
    db::Values values;
    const QString where = sameHeader(header, &values);
    qint64 status = -1;
    const int rc = sqlca.selectInto(QStringLiteral("SELECT bi_status FROM %1 WHERE %2 FOR UPDATE")
                                        .arg(kCurrentBill.header, where),
                                    values, {&status});
    if (rc < 0) {
        return std::nullopt;
    }
    if (rc == 0 && status == state(BillState::Open)) {
        return HeldBill::Held;
    }
    if (rc == 0 && status == state(BillState::Pending)) {
        return HeldBill::Released;
    }
    return HeldBill::Gone;
}

bool writePostingOperator(db::Transaction& sqlca, const BillHeader& header, const QString& opName) {
    db::Values values;
    const QString where = sameHeader(header, &values);
    return sqlca.execute(QStringLiteral("UPDATE %1 SET bi_operator = ? WHERE %2 AND bi_status = ?")
                             .arg(kCurrentBill.header, where),
                         db::Values{opName} + values + db::Values{state(BillState::Open)}) >= 0;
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
