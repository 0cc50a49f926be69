#include "client/bills/posting.h"

#include <cmath>
#include <set>

#include "client/bills/bill_kinds.h"
#include "client/billtables/bill_life.h"
#include "runtime/db/transaction.h"
#include "runtime/db/work.h"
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

QString commandName(PostingDirection direction) {
    return direction == PostingDirection::Post ? QStringLiteral("过账") : QStringLiteral("反过账");
}

// The line as the kind books it. The price counts only where the kind books it into the cost:
// no other kind's price can be typed.
PostingLine priced(const QString& kind, PostingLine line) {
    if (!billKind(kind).cost && isNull(line.bd_uprice)) {
        line.bd_uprice = 0.0;
    }
    return line;
}

// The line in base units as the kind books it.
std::optional<BaseLine> bookable(const QString& kind, const PostingLine& line) {
    return baseUnits(priced(kind, line));
}

// The quantity and price in the goods' base unit, finite or not; nothing when a value, the unit
// or the factor is missing.
std::optional<BaseLine> converted(const PostingLine& line) {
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
    return BaseLine{line.mtrl_id, *q * *factor, *u / *factor};
}

PostingBox lineTooLarge(int row, const QString& goods, PostingDirection direction) {
    return {kNotice, kLineTooLarge.arg(row).arg(goods, commandName(direction))};
}

// The line in base units, or the box that refuses it by its position (from 1): units that
// cannot be turned into base units, or a quantity or an amount beyond the numbers the books
// hold (a double that overflows would be booked as an infinite stock at cost 0).
std::optional<BaseLine> checkedLine(const QString& kind, const PostingLine& line, int row,
                                    PostingDirection direction, PostingBox* refusal) {
    const std::optional<BaseLine> base = bookable(kind, line);
    if (!base) {
        *refusal = {kNotice, QStringLiteral("单据第%1行(货品%2)的数量、单价或计量单位无法换算成"
                                            "基本单位,不能%3")
                                 .arg(row)
                                 .arg(line.mtrl_id, commandName(direction))};
        return std::nullopt;
    }
    if (!std::isfinite(base->q * base->u)) {
        *refusal = lineTooLarge(row, line.mtrl_id, direction);
        return std::nullopt;
    }
    return base;
}

// The first line that cannot be booked.
std::optional<PostingBox> lineRefusal(const PostingBill& bill, PostingDirection direction) {
    for (int i = 0; i < int(bill.lines.size()); ++i) {
        PostingBox refusal;
        if (!checkedLine(bill.kind, bill.lines[std::size_t(i)], i + 1, direction, &refusal)) {
            return refusal;
        }
    }
    return std::nullopt;
}

// Where each command finds the bill, and in which state: posting takes the open bill of the
// current tables, reversal the posted one shown for viewing.
const BillTables& tablesOf(PostingDirection direction) {
    return direction == PostingDirection::Post ? kCurrentBill : kPostedBill;
}
BillState stateOf(PostingDirection direction) {
    return direction == PostingDirection::Post ? BillState::Open : BillState::Viewed;
}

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

// The steps of one posting or reversal inside its transaction. Whether the work fails follows
// the guards and the statements, kept by the steps themselves; a database error also ends the
// work at once, as every read after it would answer nothing true.
//
// Posting books each line with its kind's effects as they stand (sign +1), reversal takes them
// back (sign -1). The two differ only where a row is missing: posting makes the stock and cost
// rows it needs, reversal warns that there is nothing to take back.
class Steps {
  public:
    // A line to book, by its position among the bill's lines (from 1).
    struct Line {
        int row = 0;
        BaseLine base;
    };

    Steps(db::Transaction& sqlca, const PostingBill& bill, PostingDirection direction)
        : sqlca_(sqlca),
          bill_(bill),
          kind_(billKind(bill.kind)),
          direction_(direction),
          sign_(direction == PostingDirection::Post ? 1.0 : -1.0) {}

    // A database error ended the work: no statement runs after it.
    [[nodiscard]] bool broken() const { return broken_; }

    // The line booked (or taken back) with its kind's effects: the cost first, then the stock of
    // the store with the lent goods, then the issuing store of a transfer.
    void bookLine(const Line& line) {
        const BaseLine& l = line.base;
        row_ = line.row;
        // The line's quantity as this command books it.
        const double q = sign_ * l.q;
        if (kind_.cost) {
            if (direction_ == PostingDirection::Post) {
                postCost(l);
            } else {
                reverseCost(l);
            }
        }
        if (broken_ || kind_.stock == 0) {
            return;
        }
        if (const std::optional<double> tg = stock(l.mtrl_id, bill_.sc_id, kind_.stock * q);
            tg && kind_.lent != 0) {
            lent(l.mtrl_id, bill_.sc_id, *tg, kind_.lent * q);
        }
        if (kind_.issuing != 0 && !broken_) {
            stock(l.mtrl_id, bill_.sc_deptid, kind_.issuing * q);
        }
    }

    // Commit when nothing failed, else roll back (the work's guard, which also puts auto-commit
    // on again). A commit that fails is a failure.
    PostingResult finish(db::Work& work) {
        if (!merror_ && !work.commit()) {
            merror_ = true;
            reason_ = sqlca_.sqlErrText();
        }
        if (merror_) {
            work.rollback();
        }
        return {!merror_, gone_, std::move(warnings_), std::move(reason_)};
    }

    // The start of the transaction: the bill read again as stored where the command finds it,
    // and locked. It goes on only while the header is still there in the command's state, on
    // the stores whose rights the gates checked. Answers its lines in base units: those that are
    // booked and archived. None is a failure, as is a line that cannot be turned into them.
    std::vector<Line> start() {
        PostingBill stored;
        QVariant storedStatus;
        const int rc = readStored(sqlca_, tablesOf(direction_), bill_.kind, bill_.bi_no, &stored,
                                  &storedStatus);
        if (!ran(rc)) {
            return {};
        }
        // From a window, only the bill it holds: not another one put under its number meanwhile,
        // nor its own once another client has handed it back (or a login ended its viewing).
        if (bill_.held && rc == 0) {
            const std::optional<HeldBill> where = billHeld(sqlca_, direction_, *bill_.held);
            if (!where) {
                ran(sqlca_.sqlCode() < 0 ? sqlca_.sqlCode() : -1);
                return {};
            }
            if (*where != HeldBill::Held) {
                gone_ = true;
                merror_ = true;
                broken_ = true;
                return {};
            }
        }
        if (rc == 100 || storedStatus.toLongLong() != qint64(stateOf(direction_)) ||
            !sameValue(stored.sc_id, bill_.sc_id) ||
            !sameValue(stored.sc_deptid, bill_.sc_deptid)) {
            gone_ = rc == 100;
            merror_ = true;
            broken_ = true;
            return {};
        }
        std::vector<Line> lines;
        for (int i = 0; i < int(stored.lines.size()); ++i) {
            PostingBox refusal;
            if (const std::optional<BaseLine> base = checkedLine(
                    bill_.kind, stored.lines[std::size_t(i)], i + 1, direction_, &refusal)) {
                lines.push_back({i + 1, *base});
            } else {
                warn(refusal.title, refusal.text);
            }
        }
        if (lines.empty()) {
            merror_ = true;
        }
        return lines;
    }

    // Locks the goods of the lines, so that a client posting the same goods on the server waits
    // here until this one has committed: the stock and cost read below are then the ones this
    // posting changes. A fixed order (by code) keeps two postings from waiting for each other.
    // The embedded engine's transaction holds the whole database from its first statement, so
    // there is nothing to lock.
    void lockGoods(const std::vector<Line>& lines) {
        if (sqlca_.engine() == db::EngineKind::Embedded) {
            return;
        }
        std::set<QString> goods;
        for (const Line& l : lines) {
            goods.insert(l.base.mtrl_id);
        }
        for (const QString& id : goods) {
            if (broken_ || !ran(sqlca_.execute(QStringLiteral("SELECT mtrl_id FROM mtrl_coding "
                                                              "WHERE mtrl_id = ? FOR UPDATE"),
                                               {id}))) {
                return;
            }
        }
    }

    // The bill filed once its lines are booked: posting archives the lines read at the start,
    // locked since, so that the archive holds exactly what was booked; reversal drops the
    // posted bill, whose lines go with its header, and the copy the window shows with it: left
    // behind, the copy would come back from the next login's repair as a pending bill.
    void fileBill(qint64 lines) {
        if (broken_) {
            return;
        }
        if (direction_ == PostingDirection::Post) {
            const int rc = archiveBill(sqlca_, bill_.bi_no, lines);
            if (ran(rc) && rc != 0) {
                merror_ = true;
            }
        } else {
            if (bill_.held && !ran(dropViewedCopy(sqlca_, *bill_.held))) {
                return;
            }
            changed(dropBill(sqlca_, kPostedBill, bill_.bi_no), 1);
        }
    }

  private:
    void warn(const QString& title, const QString& text) {
        warnings_.push_back({title, text});
        merror_ = true;
    }
    // False (and the work broken) on a database error.
    bool ran(int code) {
        if (code < 0) {
            merror_ = true;
            broken_ = true;
            if (reason_.isEmpty()) {
                reason_ = sqlca_.sqlErrText();
            }
            return false;
        }
        return true;
    }
    // A statement that must change exactly `rows` rows, by its result code.
    void changed(int code, qint64 rows) {
        if (ran(code) && sqlca_.sqlNRows() != rows) {
            merror_ = true;
        }
    }
    void write(const QString& sql, const db::Values& values, qint64 rows) {
        changed(sqlca_.execute(sql, values), rows);
    }

    // Whether a stock or cost that the line would leave is a number the books hold; the line is
    // refused (once) where it is not, and the step writes nothing.
    bool holds(double value, const QString& mtrlId) {
        if (std::isfinite(value)) {
            return true;
        }
        if (tooLargeRow_ != row_) {
            tooLargeRow_ = row_;
            warn(kWarning, kResultTooLarge.arg(row_).arg(mtrlId, commandName(direction_)));
        }
        merror_ = true;
        return false;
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

    // The stock step: `d` into the store's stock. Answers the row's lent quantity for the lent
    // step that follows; nothing when the work broke or, reversing, the store has no row for the
    // goods. Posting makes the row it needs.
    std::optional<double> stock(const QString& mtrlId, const QVariant& store, double d) {
        const StoreRow r = storeRow(mtrlId, store);
        if (broken_) {
            return std::nullopt;
        }
        if (!r.found) {
            if (direction_ == PostingDirection::Reverse) {
                warn(kNotice, kNoStock);
                return std::nullopt;
            }
            if (d < 0) {
                warn(kWarning, kNegative);
            }
            write(QStringLiteral("INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) "
                                 "VALUES (?, ?, ?, 0)"),
                  {mtrlId, store, d}, 1);
            return 0.0;
        }
        if (!holds(r.ms + d, mtrlId)) {
            return std::nullopt;
        }
        if (r.ms + d < 0) {
            // Goods received whose posting leaves a negative stock say that posting fails.
            warn(kWarning,
                 direction_ == PostingDirection::Post && kind_.cost ? kNegativeFail : kNegative);
        }
        write(QStringLiteral("UPDATE mtrl_store SET ms_qntty = coalesce(ms_qntty, 0) + ? WHERE "
                             "mtrl_id = ? AND sc_id = ?"),
              {d, mtrlId, store}, 1);
        return r.tg;
    }

    void lent(const QString& mtrlId, const QVariant& store, double tg, double d) {
        if (broken_) {
            return;
        }
        if (!holds(tg + d, mtrlId)) {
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
        ran(sqlca_.selectInto(
            QStringLiteral("SELECT (SELECT coalesce(sum(ms_qntty), 0) FROM mtrl_store WHERE "
                           "mtrl_id = ?), (SELECT count(*) FROM mtrl_price WHERE mtrl_id = ?), "
                           "(SELECT bprice FROM mtrl_price WHERE mtrl_id = ?)"),
            {mtrlId, mtrlId, mtrlId}, {&c.s, &c.rows, &c.b}));
        return c;
    }

    // The moving average over all stores after `q` of the goods at `u` go in (or, negative, come
    // out) of the stock `s` costed at `b`, to 3 decimals. Nothing where no stock would remain;
    // false (the line refused) where the stock or the average is beyond the numbers the books
    // hold.
    bool movingAverage(const QString& mtrlId, double s, double b, double q, double u,
                       std::optional<double>* average) {
        average->reset();
        const double divisor = s + q;
        if (!holds(divisor, mtrlId)) {
            return false;
        }
        if (divisor == 0) {
            return true;
        }
        const double value = (s * b + q * u) / divisor;
        if (!holds(value, mtrlId)) {
            return false;
        }
        *average = view::roundHalfAway(value, 3);
        return true;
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

    // Posting's cost step: the average with the line. Where the stock after the line would be 0
    // there is no average, and the cost stays as it was.
    void postCost(const BaseLine& l) {
        const Cost c = cost(l.mtrl_id);
        if (broken_) {
            return;
        }
        const bool hasRow = c.rows > 0;
        if (l.q <= 0 || l.u <= 0) {
            warn(kWarning, hasRow ? kNegativeFail : kNegative);
        }
        std::optional<double> average;
        if (!movingAverage(l.mtrl_id, c.s, isNull(c.b) ? 0.0 : c.b.toDouble(), l.q, l.u,
                           &average)) {
            return;
        }
        const QVariant next = average ? QVariant(*average) : hasRow ? c.b : QVariant(0.0);
        writeCost(l.mtrl_id, hasRow, next, l.u);
    }

    // Reverse posting's cost step: the average before the line. An empty cost stays empty; where
    // no stock would remain the cost stays as it was.
    void reverseCost(const BaseLine& l) {
        const Cost c = cost(l.mtrl_id);
        if (broken_) {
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
        std::optional<double> average;
        if (!movingAverage(l.mtrl_id, c.s, b, -l.q, l.u, &average)) {
            return;
        }
        const double next = average.value_or(b);
        if (next <= 0) {
            warn(kWarning, kCostNegative);
        }
        writeCost(l.mtrl_id, true, next, l.u);
    }

    db::Transaction& sqlca_;
    const PostingBill& bill_;
    const BillKind& kind_;
    PostingDirection direction_;
    double sign_;
    int row_ = 0;          // the line being booked
    int tooLargeRow_ = 0;  // the last line refused for a number beyond the books
    bool merror_ = false;  // a guard or a statement failed: the work goes back
    bool broken_ = false;  // a database error: the work ends at once
    bool gone_ = false;    // the bill is no longer where the command found it
    std::vector<PostingBox> warnings_;
    QString reason_;  // the database's text of the first statement that failed
};

}  // namespace

std::optional<BaseLine> baseUnits(const PostingLine& line) {
    const std::optional<BaseLine> base = converted(line);
    if (!base || !std::isfinite(base->q) || !std::isfinite(base->u)) {
        return std::nullopt;
    }
    return base;
}

std::optional<PostingBox> tooLargeRefusal(const QString& kind, const PostingLine& line, int row) {
    const std::optional<double> q = numberOf(line.bd_qntty);
    const std::optional<double> u = numberOf(line.bd_uprice);
    // In base units as converted, overflow included: a quantity in the second unit whose base
    // quantity is beyond the numbers is as much beyond the books as its amount.
    const std::optional<BaseLine> base = converted(priced(kind, line));
    if ((q && u && !std::isfinite(*q * *u)) || (base && !std::isfinite(base->q * base->u))) {
        return lineTooLarge(row, line.mtrl_id, PostingDirection::Post);
    }
    return std::nullopt;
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

std::optional<PostingBox> gateRefusal(db::Transaction& sqlca, const QString& opName,
                                      const PostingBill& bill, PostingDirection direction) {
    const BillKind& kind = billKind(bill.kind);
    const bool posting = direction == PostingDirection::Post;
    // Said as what it is, before the rights: no right is held on no store.
    if (posting && (isNull(bill.sc_id) || bill.sc_id.toString().trimmed().isEmpty())) {
        const QString field =
            kind.storeLabel.isEmpty() ? QStringLiteral("仓库") : kind.storeLabel.toString();
        return PostingBox{kNotice, kNoStore.arg(field)};
    }
    if (!storeRight(sqlca, opName, bill.sc_id)) {
        return PostingBox{kNotice, kNoRight};
    }
    if (posting && kind.department && isNull(bill.bi_dept)) {
        return PostingBox{kNotice, kChooseDept};
    }
    if (posting && kind.betweenStores() && sameText(bill.sc_deptid, bill.sc_id)) {
        return PostingBox{kNotice, kSameStore};
    }
    // A transfer moves the goods of the issuing store as well.
    if (kind.betweenStores() && !storeRight(sqlca, opName, bill.sc_deptid)) {
        return PostingBox{kNotice, kNoRight};
    }
    return lineRefusal(bill, direction);
}

PostingResult bookBill(db::Transaction& sqlca, const PostingBill& bill,
                       PostingDirection direction) {
    // A failed statement ends the work: it is rolled back as a whole.
    db::Work work(sqlca, true);
    Steps steps(sqlca, bill, direction);
    // Still where the command finds it and in its state: a bill that another window or client
    // has posted (or reversed) meanwhile is gone, and is never booked twice.
    const std::vector<Steps::Line> lines = steps.start();
    steps.lockGoods(lines);
    for (const Steps::Line& line : lines) {
        if (steps.broken()) {
            break;
        }
        steps.bookLine(line);
    }
    steps.fileBill(qint64(lines.size()));
    return steps.finish(work);
}

std::optional<HeldBill> billHeld(db::Transaction& sqlca, PostingDirection direction,
                                 const BillHeader& held) {
    return direction == PostingDirection::Post ? heldBill(sqlca, held) : viewedBill(sqlca, held);
}

int readBill(db::Transaction& sqlca, PostingDirection direction, const QString& kind,
             const QString& bino, PostingBill* bill) {
    QVariant status;
    const int rc = readStored(sqlca, tablesOf(direction), kind, bino, bill, &status);
    // A header in another state under the number is not the window's bill: another client has
    // put it there in place of the one the window showed.
    if (rc == 0 && status.toLongLong() != qint64(stateOf(direction))) {
        return 100;
    }
    return rc;
}

std::optional<PostingBill> readCurrentBill(db::Transaction& sqlca, const QString& kind,
                                           const QString& bino) {
    PostingBill bill;
    if (readBill(sqlca, PostingDirection::Post, kind, bino, &bill) != 0) {
        return std::nullopt;
    }
    return bill;
}

}  // namespace dulo::client
