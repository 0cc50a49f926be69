#pragma once
// The jobs behind the material-quota window: reading the batch count the operator typed, and
// writing the materials of a batch as a pending goods-issue or goods-received bill.

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

// The largest batch count taken; anything above it is a typing slip, not a batch.
inline constexpr double kMostBatchCount = 99999999;

// A batch count as typed: a number from 0 to kMostBatchCount (fractions allowed). Anything else
// is refused with a "提示" box saying why, and answers no value.
[[nodiscard]] std::optional<double> readBatchCount(const QString& text);

// One material of the batch, as the requirement list shows it.
struct RequiredMaterial {
    QString mtrl_id;
    QString mtrl_units;  // the base unit
    QVariant xq_qntty;   // the requirement in the base unit; null when the quota has none
};

// What a generated bill is written with.
struct PendingBill {
    QString bt_id;        // "01" goods received, "02" goods issued
    QDate bi_date;        // the work date
    QString bi_operator;  // the operator's name
};

// Writes the bill in one transaction: takes the kind's next number (read and moved on inside
// the transaction, so two clients never take the same one), the header (pending, no store) and
// one line per material in order, priced at the goods' cost (0 when it has none). Every step is
// checked, the commit included; after any failure nothing stays written. Answers the number
// written, or no value. Auto-commit is on again when it returns.
[[nodiscard]] std::optional<QString> writePendingBill(db::Transaction& sqlca,
                                                      const PendingBill& bill,
                                                      const std::vector<RequiredMaterial>& lines);

}  // namespace dulo::client
