#pragma once
// Bill numbers: the kind code followed by an eight-digit serial. `bt_next_bino` of the kind's
// `bill_type` row holds the number the next new bill takes; calcu_next_bino is the one place
// that moves it on.

#include <QDate>
#include <QString>
#include <optional>

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

// Stores the number after `old_bino` as `bt_next_bino` of the kind `btid` and answers it; no
// value after an overflow, a malformed number (both shown) or a failed update. Runs its one
// statement on `sqlca` and neither commits nor rolls back, so a caller's transaction keeps or
// drops it. `bill_date` has no effect on the number.
[[nodiscard]] std::optional<QString> calcu_next_bino(db::Transaction& sqlca,
                                                     const QString& old_bino, const QString& btid,
                                                     const QDate& bill_date);

// A new bill's number: read as the kind's `bt_next_bino` and moved on by calcu_next_bino inside
// one write transaction, so that two clients never take the same number.
struct TakenNumber {
    QString bino;                 // the number taken ("" when the kind's row cannot be read)
    std::optional<QString> next;  // what calcu_next_bino answered
};
[[nodiscard]] TakenNumber takeNextBino(db::Transaction& sqlca, const QString& btid,
                                       const QDate& bill_date);

// A bill number as the whole number of its ten digits (kind code included); 0 when it is not a
// number, as an empty text reads.
[[nodiscard]] qint64 binoValue(const QString& bino);

}  // namespace dulo::client
