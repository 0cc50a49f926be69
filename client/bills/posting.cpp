#include "client/bills/posting.h"

#include <cmath>
#include <set>

#include "runtime/db/transaction.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/rounding.h"

namespace dulo::client {

using namespace posting_text;

namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// A number that is there and finite.
std::optional<double> numberOf(const QVariant& v) {
    if (isNull(v)) {
        return std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

bool sameText(const QVariant& a, const QVariant& b) {
    return !isNull(a) && !isNull(b) && a.toString() == b.toString();
}

// The same value, or none on both sides.
bool sameValue(const QVariant& a, const QVariant& b) {
    return (isNull(a) && isNull(b)) || sameText(a, b);
}

enum class Command { Post, Reverse };

// The line's position (from 1) and what is wrong with it, for the refusal.
PostingBox badLine(int row, const QString& mtrlId, Command command) {
    return {kNotice, QStringLiteral("单据第%1行(货品%2)的数量、单价或计量单位无法换算成基本单位,"
                                    "%3")
                         .arg(row)
                         .arg(mtrlId, command == Command::Post ? QStringLiteral("不能过账")
                                                               : QStringLiteral("不能反过账"))};
}

// The line in base units as the kind books it. The price counts for goods received only: no
// other kind books it, and their price cannot be typed.
std::optional<BaseLine> bookable(const QString& kind, PostingLine line) {
    if (kind != QLatin1String("01") && isNull(line.bd_uprice)) {
        line.bd_uprice = 0.0;
    }
    return baseUnits(line);
}

// The first line that cannot be turned into base units.
std::optional<PostingBox> lineRefusal(const PostingBill& bill, Command command) {
    for (int i = 0; i < int(bill.lines.size()); ++i) {
        if (!bookable(bill.kind, bill.lines[std::size_t(i)])) {
            return badLine(i + 1, bill.lines[std::size_t(i)].mtrl_id, command);
        }
    }
    return std::nullopt;
}

// The tables of a bill: the current ones, where it is open, or the posted ones.
struct BillTables {
    QLatin1String header;
    QLatin1String lines;
};
constexpr BillTables kCurrent{QLatin1String("curr_bill"), QLatin1String("curr_bill_detail")};
constexpr BillTables kPosted{QLatin1String("bill"), QLatin1String("bill_detail")};

// Reads the bill `bino` as stored in `tables`: the header's status, stores and department, and
// the lines with a goods code by line number, with the goods' units. Inside a transaction on the
// server the header and the lines stay locked until it ends, so that what is booked is what the
// archive holds. 0, 100 when there is no header, or negative.
int readStored(db::Transaction& sqlca, const BillTables& tables, const QString& kind,
               const QString& bino, PostingBill* bill, QVariant* status) {
    bill->kind = kind;
    bill->bi_no = bino;
    bill->lines.clear();
    const int rc =
        sqlca.selectInto(QStringLiteral("SELECT bi_status, sc_id, sc_deptid, bi_dept "
                                        "FROM %1 WHERE bi_no = ? FOR UPDATE")
                             .arg(tables.header),
                         {bino}, {status, &bill->sc_id, &bill->sc_deptid, &bill->bi_dept});
    if (rc != 0) {
        return rc;
    }
    // The goods' units in the select list, so that the lock takes the lines alone: the goods are
    // locked by code afterwards.
    const qint64 read = sqlca.select(
        QStringLiteral("SELECT d.mtrl_id, d.bd_units, d.bd_qntty, d.bd_uprice, (SELECT "
                       "m.mtrl_units FROM mtrl_coding m WHERE m.mtrl_id = d.mtrl_id), (SELECT "
                       "m.mtrl_unitsf FROM mtrl_coding m WHERE m.mtrl_id = d.mtrl_id), (SELECT "
                       "m.mtrl_convdig FROM mtrl_coding m WHERE m.mtrl_id = d.mtrl_id) FROM %1 d "
                       "WHERE d.bi_no = ? AND d.mtrl_id IS NOT NULL ORDER BY d.bd_item FOR UPDATE")
            .arg(tables.lines),
        {bino}, [&](const db::Row& r) {
            bill->lines.push_back(
                {r.raw(0).toString(), r.raw(1), r.raw(2), r.raw(3), r.raw(4), r.raw(5), r.raw(6)});
            return true;
        });
    return read < 0 ? sqlca.sqlCode() : 0;
}

// The steps of one posting or reversal inside its transaction. `merror` follows the guards and
// the statements; a database error also ends the work at once, as every read after it would
// answer nothing true.
class Steps {
  public:
    Steps(db::Transaction& sqlca, const PostingBill& bill) : sqlca_(sqlca), bill_(bill) {}

    bool merror = false;
    bool broken = false;
    bool gone = false;
    std::vector<PostingBox> warnings;
    QString reason;  // the database's text of the first statement that failed

    void warn(const QString& title, const QString& text) {
        warnings.push_back({title, text});
        merror = true;
    }
    // False (and the work broken) on a database error.
    bool ran(int code) {
        if (code < 0) {
            merror = true;
            broken = true;
            if (reason.isEmpty()) {
                reason = sqlca_.sqlErrText();
            }
            return false;
        }
        return true;
    }
    // A write that must change exactly `rows` rows.
    void write(const QString& sql, const db::Values& values, qint64 rows = -1) {
        if (!ran(sqlca_.execute(sql, values))) {
            return;
        }
        if (rows >= 0 && sqlca_.sqlNRows() != rows) {
            merror = true;
        }
    }

    struct StoreRow {
        bool found = false;
        double ms = 0;
        double tg = 0;
    };
    StoreRow storeRow(const QString& mtrlId, const QVariant& store) {
        StoreRow r;
        const int rc = sqlca_.selectInto(
            QStringLiteral("SELECT ms_qntty, tg_qntty FROM mtrl_store WHERE mtrl_id = ? AND "
                           "sc_id = ?"),
            {mtrlId, store}, {&r.ms, &r.tg});
        r.found = ran(rc) && rc == 0;
        return r;
    }

    // Posting's stock step; answers the row's lent quantity for the lent step that follows.
    double postStock(const QString& mtrlId, const QVariant& store, double d) {
        const StoreRow r = storeRow(mtrlId, store);
        if (broken) {
            return 0;
        }
        if (r.found) {
            if (r.ms + d < 0) {
                warn(kWarning, bill_.kind == QLatin1String("01") ? kNegativeFail : kNegative);
            }
            write(QStringLiteral("UPDATE mtrl_store SET ms_qntty = coalesce(ms_qntty, 0) + ? "
                                 "WHERE mtrl_id = ? AND sc_id = ?"),
                  {d, mtrlId, store}, 1);
            return r.tg;
        }
        if (d < 0) {
            warn(kWarning, kNegative);
        }
        write(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) "
                             "VALUES (?, ?, ?, 0)"),
              {mtrlId, store, d}, 1);
        return 0;
    }

    // Reverse posting's stock step; nothing when the store has no row for the goods.
    std::optional<double> reverseStock(const QString& mtrlId, const QVariant& store, double d) {
        const StoreRow r = storeRow(mtrlId, store);
        if (broken) {
            return std::nullopt;
        }
        if (!r.found) {
            warn(kNotice, kNoStock);
            return std::nullopt;
        }
        if (r.ms + d < 0) {
            warn(kWarning, kNegative);
        }
        write(QStringLiteral("UPDATE mtrl_store SET ms_qntty = coalesce(ms_qntty, 0) + ? WHERE "
                             "mtrl_id = ? AND sc_id = ?"),
              {d, mtrlId, store}, 1);
        return r.tg;
    }

    void lent(const QString& mtrlId, const QVariant& store, double tg, double d) {
        if (broken) {
            return;
        }
        if (tg + d < 0) {
            warn(kWarning, kLentNegative);
        }
        write(QStringLiteral("UPDATE mtrl_store SET tg_qntty = coalesce(tg_qntty, 0) + ? WHERE "
                             "mtrl_id = ? AND sc_id = ?"),
              {d, mtrlId, store}, 1);
    }

    struct Cost {
        double s = 0;     // stock over all stores
        qint64 rows = 0;  // cost rows of the goods
        QVariant b;       // bprice as stored
    };
    Cost cost(const QString& mtrlId) {
        Cost c;
        (void)ran(sqlca_.selectInto(
            QStringLiteral("SELECT (SELECT coalesce(sum(ms_qntty), 0) FROM mtrl_store WHERE "
                           "mtrl_id = ?), (SELECT count(*) FROM mtrl_price WHERE mtrl_id = ?), "
                           "(SELECT bprice FROM mtrl_price WHERE mtrl_id = ?)"),
            {mtrlId, mtrlId, mtrlId}, {&c.s, &c.rows, &c.b}));
        return c;
    }

    void writeCost(const QString& mtrlId, bool hasRow, const QVariant& bprice, double u) {
        if (hasRow) {
            write(QStringLiteral("UPDATE mtrl_price SET bprice = ?, sprice1 = ? WHERE mtrl_id = ?"),
                  {bprice, u, mtrlId}, 1);
        } else {
            write(QStringLiteral("INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES (?, ?, "
                                 "?)"),
                  {mtrlId, bprice, u}, 1);
        }
    }

    // Posting's cost step: the moving average over all stores. Where the stock after the line
    // would be 0 there is no average, and the cost stays as it was.
    void postCost(const BaseLine& l) {
        const Cost c = cost(l.mtrl_id);
        if (broken) {
            return;
        }
        const bool hasRow = c.rows > 0;
        const double b = isNull(c.b) ? 0.0 : c.b.toDouble();
        if (l.q <= 0 || l.u <= 0) {
            warn(kWarning, hasRow ? kNegativeFail : kNegative);
        }
        QVariant next = hasRow ? c.b : QVariant(0.0);
        if (const double divisor = c.s + l.q; divisor != 0) {
            const double average = (c.s * b + l.q * l.u) / divisor;
            if (std::isfinite(average)) {
                next = view::roundHalfAway(average, 3);
            }
        }
        writeCost(l.mtrl_id, hasRow, next, l.u);
    }

    // Reverse posting's cost step: the average before the line. An empty cost stays empty; where
    // no stock would remain the cost stays as it was.
    void reverseCost(const BaseLine& l) {
        const Cost c = cost(l.mtrl_id);
        if (broken) {
            return;
        }
        if (c.rows == 0) {
            warn(kNotice, kNoCost);
            return;
        }
        if (isNull(c.b)) {
            writeCost(l.mtrl_id, true, QVariant(), l.u);
            return;
        }
        const double b = c.b.toDouble();
        double next = b;
        if (const double divisor = c.s - l.q; divisor != 0) {
            const double average = (c.s * b - l.q * l.u) / divisor;
            if (std::isfinite(average)) {
                next = view::roundHalfAway(average, 3);
            }
        }
        if (next <= 0) {
            warn(kWarning, kCostNegative);
        }
        writeCost(l.mtrl_id, true, next, l.u);
    }

    void postLine(const BaseLine& l) {
        const QString& k = bill_.kind;
        const QVariant& x = bill_.sc_id;
        if (k == QLatin1String("01")) {
            postCost(l);
            (void)postStock(l.mtrl_id, x, l.q);
        } else if (k == QLatin1String("02") || k == QLatin1String("04")) {
            (void)postStock(l.mtrl_id, x, -l.q);
        } else if (k == QLatin1String("03") || k == QLatin1String("07")) {
            (void)postStock(l.mtrl_id, x, l.q);
        } else if (k == QLatin1String("05")) {
            lent(l.mtrl_id, x, postStock(l.mtrl_id, x, -l.q), l.q);
        } else if (k == QLatin1String("06")) {
            lent(l.mtrl_id, x, postStock(l.mtrl_id, x, l.q), -l.q);
        } else if (k == QLatin1String("08")) {
            (void)postStock(l.mtrl_id, x, l.q);
            if (!broken) {
                (void)postStock(l.mtrl_id, bill_.sc_deptid, -l.q);
            }
        }
    }

    void reverseLine(const BaseLine& l) {
        const QString& k = bill_.kind;
        const QVariant& x = bill_.sc_id;
        const auto lentAfter = [&](std::optional<double> tg, double d) {
            if (tg) {
                lent(l.mtrl_id, x, *tg, d);
            }
        };
        if (k == QLatin1String("01")) {
            reverseCost(l);
            if (!broken) {
                (void)reverseStock(l.mtrl_id, x, -l.q);
            }
        } else if (k == QLatin1String("02") || k == QLatin1String("04")) {
            (void)reverseStock(l.mtrl_id, x, l.q);
        } else if (k == QLatin1String("03") || k == QLatin1String("07")) {
            (void)reverseStock(l.mtrl_id, x, -l.q);
        } else if (k == QLatin1String("05")) {
            lentAfter(reverseStock(l.mtrl_id, x, l.q), -l.q);
        } else if (k == QLatin1String("06")) {
            lentAfter(reverseStock(l.mtrl_id, x, -l.q), l.q);
        } else if (k == QLatin1String("08")) {
            (void)reverseStock(l.mtrl_id, x, -l.q);
            if (!broken) {
                (void)reverseStock(l.mtrl_id, bill_.sc_deptid, l.q);
            }
        }
    }

    // Commit when nothing failed, else roll back; auto-commit on again. A commit that fails is
    // a failure.
    PostingResult finish() {
        if (!merror && sqlca_.commit() < 0) {
            merror = true;
            reason = sqlca_.sqlErrText();
        }
        if (merror) {
            (void)sqlca_.rollback();
        }
        sqlca_.setAutoCommit(true);
        return {!merror, gone, std::move(warnings), std::move(reason)};
    }

    // The start of the transaction: auto-commit off; the bill read again as stored in `tables`
    // and locked. It goes on only while the header is still there with `status`, on the stores
    // whose rights the gates checked. Answers its lines in base units: those that are booked and
    // archived. None is a failure, as is a line that cannot be turned into them.
    std::vector<BaseLine> start(const BillTables& tables, qint64 status, Command command) {
        sqlca_.setAutoCommit(false);
        // A failed statement ends the posting: it is rolled back as a whole.
        sqlca_.setAllOrNothing(true);
        PostingBill stored;
        QVariant storedStatus;
        const int rc = readStored(sqlca_, tables, bill_.kind, bill_.bi_no, &stored, &storedStatus);
        if (!ran(rc)) {
            return {};
        }
        if (rc == 100 || storedStatus.toLongLong() != status ||
            !sameValue(stored.sc_id, bill_.sc_id) ||
            !sameValue(stored.sc_deptid, bill_.sc_deptid)) {
            gone = rc == 100;
            merror = true;
            broken = true;
            return {};
        }
        std::vector<BaseLine> lines;
        for (int i = 0; i < int(stored.lines.size()); ++i) {
            const PostingLine& line = stored.lines[std::size_t(i)];
            if (const std::optional<BaseLine> base = bookable(bill_.kind, line)) {
                lines.push_back(*base);
            } else {
                const PostingBox box = badLine(i + 1, line.mtrl_id, command);
                warn(box.title, box.text);
            }
        }
        if (lines.empty()) {
            merror = true;
        }
        return lines;
    }

    // Locks the goods of the lines, so that a client posting the same goods on the server waits
    // here until this one has committed: the stock and cost read below are then the ones this
    // posting changes. A fixed order (by code) keeps two postings from waiting for each other.
    // The embedded engine's transaction holds the whole database from its first statement, so
    // there is nothing to lock.
    void lockGoods(const std::vector<BaseLine>& lines) {
        if (sqlca_.engine() == db::EngineKind::Embedded) {
            return;
        }
        std::set<QString> goods;
        for (const BaseLine& l : lines) {
            goods.insert(l.mtrl_id);
        }
        for (const QString& id : goods) {
            if (broken || !ran(sqlca_.execute(QStringLiteral("SELECT mtrl_id FROM mtrl_coding "
                                                             "WHERE mtrl_id = ? FOR UPDATE"),
                                              {id}))) {
                return;
            }
        }
    }

  private:
    db::Transaction& sqlca_;
    const PostingBill& bill_;
};

}  // namespace

std::optional<BaseLine> baseUnits(const PostingLine& line) {
    const std::optional<double> q = numberOf(line.bd_qntty);
    const std::optional<double> u = numberOf(line.bd_uprice);
    if (!q || !u || isNull(line.bd_units)) {
        return std::nullopt;
    }
    if (sameText(line.bd_units, line.mtrl_units)) {
        return BaseLine{line.mtrl_id, *q, *u};
    }
    const std::optional<double> factor = numberOf(line.mtrl_convdig);
    if (!sameText(line.bd_units, line.mtrl_unitsf) || !factor || *factor == 0) {
        return std::nullopt;
    }
    const double bq = *q * *factor;
    const double bu = *u / *factor;
    if (!std::isfinite(bq) || !std::isfinite(bu)) {
        return std::nullopt;
    }
    return BaseLine{line.mtrl_id, bq, bu};
}

bool storeRight(db::Transaction& sqlca, const QString& opName, const QVariant& scId) {
    // An operator who is not found holds no right: the number 0 belongs to the administrator.
    qint64 opId = 0;
    if (sqlca.selectInto(QStringLiteral("SELECT op_id FROM operators WHERE op_name = ?"), {opName},
                         {&opId}) != 0) {
        return false;
    }
    qint64 rights = 0;
    const int rc = sqlca.selectInto(
        QStringLiteral("SELECT count(*) FROM oprt_power WHERE op_id = ? AND sc_id = ?"),
        {opId, isNull(scId) ? QVariant() : scId}, {&rights});
    return rc >= 0 && rights > 0;
}

std::optional<PostingBox> postingRefusal(db::Transaction& sqlca, const QString& opName,
                                         const PostingBill& bill) {
    const bool transfer = bill.kind == QLatin1String("08");
    if (!storeRight(sqlca, opName, bill.sc_id)) {
        return PostingBox{kNotice, kNoRight};
    }
    if (isNull(bill.bi_dept) && bill.kind != QLatin1String("07")) {
        return PostingBox{kNotice, kChooseDept};
    }
    if (transfer && sameText(bill.sc_deptid, bill.sc_id)) {
        return PostingBox{kNotice, kSameStore};
    }
    // A transfer takes the goods out of the issuing store as well.
    if (transfer && !storeRight(sqlca, opName, bill.sc_deptid)) {
        return PostingBox{kNotice, kNoRight};
    }
    return lineRefusal(bill, Command::Post);
}

std::optional<PostingBox> reversalRefusal(db::Transaction& sqlca, const QString& opName,
                                          const PostingBill& bill) {
    if (!storeRight(sqlca, opName, bill.sc_id)) {
        return PostingBox{kNotice, kNoRight};
    }
    if (bill.kind == QLatin1String("08") && !storeRight(sqlca, opName, bill.sc_deptid)) {
        return PostingBox{kNotice, kNoRight};
    }
    return lineRefusal(bill, Command::Reverse);
}

bool writePostingOperator(db::Transaction& sqlca, const QString& bino, const QString& opName) {
    return sqlca.execute(QStringLiteral("UPDATE curr_bill SET bi_operator = ? WHERE bi_no = ?"),
                         {opName, bino}) >= 0;
}

PostingResult postBill(db::Transaction& sqlca, const PostingBill& bill) {
    Steps steps(sqlca, bill);
    // Still in the current tables and open: a bill that another window or client has posted
    // meanwhile is gone, and is never booked twice.
    const std::vector<BaseLine> lines = steps.start(kCurrent, 1, Command::Post);
    steps.lockGoods(lines);
    for (const BaseLine& line : lines) {
        if (steps.broken) {
            break;
        }
        steps.postLine(line);
    }
    if (!steps.broken) {
        const QString& no = bill.bi_no;
        steps.write(
            QStringLiteral("INSERT INTO bill (bi_date, bi_dept, bi_handle, bi_master, bi_no, "
                           "bi_operator, bi_rmk, bi_status, bt_id, sc_deptid, sc_handle, sc_id, "
                           "sc_master) SELECT bi_date, bi_dept, bi_handle, bi_master, bi_no, "
                           "bi_operator, bi_rmk, bi_status, bt_id, sc_deptid, sc_handle, sc_id, "
                           "sc_master FROM curr_bill WHERE bi_no = ?"),
            {no}, 1);
        // The lines read above, locked since: the archive holds exactly what was booked.
        steps.write(QStringLiteral("INSERT INTO bill_detail (bd_fj1, bd_fj2, bd_item, bd_qntty, "
                                   "bd_rmk, bd_units, bd_uprice, bi_no, mtrl_id) SELECT bd_fj1, "
                                   "bd_fj2, bd_item, bd_qntty, bd_rmk, bd_units, bd_uprice, bi_no, "
                                   "mtrl_id FROM curr_bill_detail WHERE bi_no = ?"),
                    {no}, qint64(lines.size()));
        steps.write(QStringLiteral("DELETE FROM curr_bill WHERE bi_no = ?"), {no}, 1);
    }
    return steps.finish();
}

PostingResult reverseBill(db::Transaction& sqlca, const PostingBill& bill) {
    Steps steps(sqlca, bill);
    // Still posted and shown for viewing: a bill that another window or client has reversed
    // meanwhile is gone, and is never taken out twice. The lines booked are the posted ones,
    // which the delete below takes with the header.
    const std::vector<BaseLine> lines = steps.start(kPosted, 3, Command::Reverse);
    steps.lockGoods(lines);
    for (const BaseLine& line : lines) {
        if (steps.broken) {
            break;
        }
        steps.reverseLine(line);
    }
    if (!steps.broken) {
        steps.write(QStringLiteral("DELETE FROM bill WHERE bi_no = ?"), {bill.bi_no}, 1);
    }
    return steps.finish();
}

namespace {

void show(const PostingBox& box) {
    (void)ui::messageBox(box.title, box.text,
                         box.title == kWarning ? ui::Icon::Exclamation : ui::Icon::Information);
}

bool confirmed(const QString& text) {
    return ui::messageBox(kNotice, text, ui::Icon::Question, ui::Buttons::YesNo) == 1;
}

// A failure's text with the database's own reason under it, when there is one.
QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + kReason + reason;
}

PostingOutcome gone() {
    show({kNotice, kGone});
    return PostingOutcome::Gone;
}

PostingOutcome reported(const PostingResult& result) {
    if (result.gone) {
        return gone();
    }
    for (const PostingBox& box : result.warnings) {
        show(box);
    }
    if (!result.ok) {
        show({kNotice, withReason(kFailed, result.reason)});
        return PostingOutcome::Failed;
    }
    return PostingOutcome::Done;
}

using Gates = std::optional<PostingBox> (*)(db::Transaction&, const QString&, const PostingBill&);

// A command up to the operator's answer: the bill read as stored in `tables`, the gates, the
// question. The outcome when the command ends there; else nothing, and `bill` holds the bill.
std::optional<PostingOutcome> askFirst(db::Transaction& sqlca, const QString& opName,
                                       const BillTables& tables, const QString& kind,
                                       const QString& bino, Gates gates, const QString& question,
                                       PostingBill* bill) {
    QVariant status;
    const int rc = readStored(sqlca, tables, kind, bino, bill, &status);
    if (rc == 100) {
        return gone();
    }
    if (rc < 0) {
        show({kNotice, withReason(kFailed, sqlca.sqlErrText())});
        return PostingOutcome::Failed;
    }
    if (const std::optional<PostingBox> refusal = gates(sqlca, opName, *bill)) {
        show(*refusal);
        return PostingOutcome::Refused;
    }
    if (!confirmed(question)) {
        return PostingOutcome::Declined;
    }
    return std::nullopt;
}

}  // namespace

PostingOutcome postCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                           const QString& bino) {
    PostingBill bill;
    if (const std::optional<PostingOutcome> outcome =
            askFirst(sqlca, opName, kCurrent, kind, bino, &postingRefusal, kConfirmPost, &bill)) {
        return *outcome;
    }
    if (!writePostingOperator(sqlca, bino, opName)) {
        show({kNotice, withReason(kHeaderInfo, sqlca.sqlErrText())});
        return PostingOutcome::Refused;
    }
    if (sqlca.sqlNRows() == 0) {
        return gone();  // between the gates and the answer
    }
    return reported(postBill(sqlca, bill));
}

PostingOutcome reverseCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                              const QString& bino) {
    PostingBill bill;
    if (const std::optional<PostingOutcome> outcome = askFirst(
            sqlca, opName, kPosted, kind, bino, &reversalRefusal, kConfirmReverse, &bill)) {
        return *outcome;
    }
    return reported(reverseBill(sqlca, bill));
}

std::optional<PostingBill> readCurrentBill(db::Transaction& sqlca, const QString& kind,
                                           const QString& bino) {
    PostingBill bill;
    QVariant status;
    if (readStored(sqlca, kCurrent, kind, bino, &bill, &status) != 0) {
        return std::nullopt;
    }
    return bill;
}

}  // namespace dulo::client
