/*
 * Parses the typed batch count and writes a generated bill. readBatchCount refuses, in order,
 * non-numbers, negatives and counts above the limit, each with its own box. writePendingBill takes
 * a number inside a unit of work, lets writeHeaderAndLines add the header and numbered lines, and
 * commits only after every step succeeded.
 */
#include "client/products/material_bills.h"

#include <cmath>

#include "client/bills/numbering.h"
#include "client/billtables/bill_life.h"
#include "runtime/db/transaction.h"
#include "runtime/db/work.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
const QString kNotice = QStringLiteral("提示");

// The header and its lines after the number is taken; false at the first statement that fails.
bool writeHeaderAndLines(db::Transaction& sqlca, const QString& bino, const PendingBill& bill,
                         const std::vector<RequiredMaterial>& lines) {
    if (insertGeneratedHeader(sqlca, {bino, bill.bt_id, bill.bi_date, bill.bi_operator}) < 0) {
        return false;
    }
    // Lines are numbered 1, 2, 3 in the order given; the pre-increment makes the first item 1.
    int item = 0;
    for (const RequiredMaterial& line : lines) {
        QVariant cost;
        if (sqlca.selectInto(QStringLiteral("SELECT bprice FROM mtrl_price WHERE mtrl_id = ?"),
                             {line.mtrl_id}, {&cost}) < 0) {
            return false;
        }
        // No cost row, or no cost in it: the line is priced at 0.
        const double price = cost.isNull() ? 0.0 : cost.toDouble();
        if (insertGeneratedLine(
                sqlca, bino, {++item, line.mtrl_id, line.mtrl_units, line.xq_qntty, price}) < 0) {
            return false;
        }
    }
    return true;
}
}  // namespace

std::optional<double> readBatchCount(const QString& text) {
    bool ok = false;
    // Spaces around the number are dropped before parsing: " 2.5 " reads as 2.5, while "1e9"
    // parses but is refused by the limit below.
    const double count = text.trimmed().toDouble(&ok);
    // The finiteness check refuses whatever parses to an infinite or not-a-number value.
    if (!ok || !std::isfinite(count)) {
        ui::messageBox(kNotice, QStringLiteral("批次数量必须是数字,请重新输入"));
        return std::nullopt;
    }
    if (count < 0) {
        ui::messageBox(kNotice, QStringLiteral("批次数量不能是负数,请重新输入"));
        return std::nullopt;
    }
    if (count > kMostBatchCount) {
        ui::messageBox(kNotice, QStringLiteral("批次数量过大,请重新输入"));
        return std::nullopt;
    }
    return count;
}

std::optional<QString> writePendingBill(db::Transaction& sqlca, const PendingBill& bill,
                                        const std::vector<RequiredMaterial>& lines) {
    db::Work work(sqlca);
    const TakenNumber taken = takeNextBino(sqlca, bill.bt_id, bill.bi_date);
    // Short-circuited in this order: a missing next number stops before any insert, and a failed
    // insert skips the commit; in both cases the Work object is left uncommitted.
    if (!taken.next.has_value() || !writeHeaderAndLines(sqlca, taken.bino, bill, lines) ||
        !work.commit()) {
        return std::nullopt;
    }
    return taken.bino;
}

}  // namespace dulo::client
