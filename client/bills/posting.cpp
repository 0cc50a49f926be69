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

// The line's position (from 1) and what is wrong with it, for the refusal.
PostingBox badLine(int row, const QString& mtrlId) {
    return {kNotice, QStringLiteral("单据第%1行(货品%2)的数量、单价或计量单位无法换算成基本单位,"
                                    "不能过账")
                         .arg(row)
                         .arg(mtrlId)};
}

// The first line that posting cannot turn into base units. The price counts for goods
// received only: no other kind books it, and their price cannot be typed.
std::optional<PostingBox> lineRefusal(const PostingBill& bill) {
    const bool priced = bill.kind == QLatin1String("01");
    for (int i = 0; i < int(bill.lines.size()); ++i) {
        PostingLine line = bill.lines[std::size_t(i)];
        if (!priced && isNull(line.bd_uprice)) {
            line.bd_uprice = 0.0;
        }
        const std::optional<BaseLine> base = baseUnits(line);
        if (!base) {
            return badLine(i + 1, line.mtrl_id);
        }
    }
    return std::nullopt;
}

// The steps of one posting or reversal inside its transaction. `merror` follows the guards and
// the statements; a database error also ends the work at once, as every read after it would
// answer nothing true.
class Steps {
  public:
    Steps(db::Transaction& sqlca, const PostingBill& bill) : sqlca_(sqlca), bill_(bill) {}

    bool merror = false;
    bool broken = false;
    std::vector<PostingBox> warnings;

    void warn(const QString& title, const QString& text) {
        warnings.push_back({title, text});
        merror = true;
    }
    // False (and the work broken) on a database error.
    bool ran(int code) {
        if (code < 0) {
            merror = true;
            broken = true;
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
        }
        if (merror) {
            (void)sqlca_.rollback();
        }
        sqlca_.setAutoCommit(true);
        return {!merror, std::move(warnings)};
    }

    // The start of the transaction: the lines in base units (none is a failure, as is one that
    // cannot be turned into them), auto-commit off.
    std::vector<BaseLine> start() {
        std::vector<BaseLine> lines = baseLines();
        merror = lines.empty() || lines.size() != bill_.lines.size();
        sqlca_.setAutoCommit(false);
        // A failed statement ends the posting: it is rolled back as a whole.
        sqlca_.setAllOrNothing(true);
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

    // The header read again at the start of the transaction: the bill goes on only when it is
    // still there with the status it must have.
    void expectHeader(int rc, const QVariant& status, qint64 wanted) {
        if (ran(rc) && (rc == 100 || status.toLongLong() != wanted)) {
            merror = true;
            broken = true;
        }
    }

    std::vector<BaseLine> baseLines() const {
        std::vector<BaseLine> out;
        for (const PostingLine& line : bill_.lines) {
            PostingLine l = line;
            if (isNull(l.bd_uprice)) {
                l.bd_uprice = 0.0;  // only goods received book the price; refused before else
            }
            if (const std::optional<BaseLine> b = baseUnits(l)) {
                out.push_back(*b);
            }
        }
        return out;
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
    return lineRefusal(bill);
}

std::optional<PostingBox> reversalRefusal(db::Transaction& sqlca, const QString& opName,
                                          const PostingBill& bill) {
    if (!storeRight(sqlca, opName, bill.sc_id)) {
        return PostingBox{kNotice, kNoRight};
    }
    if (bill.kind == QLatin1String("08") && !storeRight(sqlca, opName, bill.sc_deptid)) {
        return PostingBox{kNotice, kNoRight};
    }
    return lineRefusal(bill);
}

bool writePostingOperator(db::Transaction& sqlca, const QString& bino, const QString& opName) {
    return sqlca.execute(QStringLiteral("UPDATE curr_bill SET bi_operator = ? WHERE bi_no = ?"),
                         {opName, bino}) >= 0;
}

PostingResult postBill(db::Transaction& sqlca, const PostingBill& bill) {
    Steps steps(sqlca, bill);
    const std::vector<BaseLine> lines = steps.start();

    // The bill must still be in the current tables and open: a bill that another window or
    // client has posted meanwhile is gone, and is never booked twice.
    QVariant status;
    steps.expectHeader(sqlca.selectInto(QStringLiteral("SELECT bi_status FROM curr_bill WHERE "
                                                       "bi_no = ? FOR UPDATE"),
                                        {bill.bi_no}, {&status}),
                       status, 1);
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
    const std::vector<BaseLine> lines = steps.start();

    // Still posted and shown for viewing, with the lines the window walks: a bill that another
    // window or client has reversed meanwhile is gone, and is never taken out twice.
    QVariant status;
    qint64 posted = -1;
    steps.expectHeader(
        sqlca.selectInto(
            QStringLiteral("SELECT bi_status, (SELECT count(*) FROM bill_detail WHERE bi_no = ?) "
                           "FROM bill WHERE bi_no = ? FOR UPDATE"),
            {bill.bi_no, bill.bi_no}, {&status, &posted}),
        status, 3);
    steps.lockGoods(lines);
    if (posted != qint64(lines.size())) {
        steps.merror = true;
    }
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

PostingOutcome reported(const PostingResult& result) {
    for (const PostingBox& box : result.warnings) {
        show(box);
    }
    if (!result.ok) {
        show({kNotice, kFailed});
        return PostingOutcome::Failed;
    }
    return PostingOutcome::Done;
}

}  // namespace

PostingOutcome postCommand(db::Transaction& sqlca, const QString& opName, const PostingBill& bill) {
    if (const std::optional<PostingBox> refusal = postingRefusal(sqlca, opName, bill)) {
        show(*refusal);
        return PostingOutcome::Refused;
    }
    if (!confirmed(kConfirmPost)) {
        return PostingOutcome::Declined;
    }
    if (!writePostingOperator(sqlca, bill.bi_no, opName)) {
        show({kNotice, kHeaderInfo});
        return PostingOutcome::Refused;
    }
    return reported(postBill(sqlca, bill));
}

PostingOutcome reverseCommand(db::Transaction& sqlca, const QString& opName,
                              const PostingBill& bill) {
    if (const std::optional<PostingBox> refusal = reversalRefusal(sqlca, opName, bill)) {
        show(*refusal);
        return PostingOutcome::Refused;
    }
    if (!confirmed(kConfirmReverse)) {
        return PostingOutcome::Declined;
    }
    return reported(reverseBill(sqlca, bill));
}

std::optional<PostingBill> readCurrentBill(db::Transaction& sqlca, const QString& kind,
                                           const QString& bino) {
    PostingBill bill;
    bill.kind = kind;
    bill.bi_no = bino;
    if (sqlca.selectInto(
            QStringLiteral("SELECT sc_id, sc_deptid, bi_dept FROM curr_bill WHERE bi_no = ?"),
            {bino}, {&bill.sc_id, &bill.sc_deptid, &bill.bi_dept}) != 0) {
        return std::nullopt;
    }
    const qint64 read = sqlca.select(
        QStringLiteral("SELECT d.mtrl_id, d.bd_units, d.bd_qntty, d.bd_uprice, m.mtrl_units, "
                       "m.mtrl_unitsf, m.mtrl_convdig FROM curr_bill_detail d JOIN mtrl_coding m "
                       "ON m.mtrl_id = d.mtrl_id WHERE d.bi_no = ? AND d.mtrl_id IS NOT NULL "
                       "ORDER BY d.bd_item"),
        {bino}, [&](const db::Row& r) {
            bill.lines.push_back(
                {r.raw(0).toString(), r.raw(1), r.raw(2), r.raw(3), r.raw(4), r.raw(5), r.raw(6)});
            return true;
        });
    if (read < 0) {
        return std::nullopt;
    }
    return bill;
}

}  // namespace dulo::client
