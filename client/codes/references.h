#pragma once
// Counts of the rows that refer to a goods code or a store code. A delete or a rename that
// such a count guards goes ahead only on a count that was really taken: a failed count answers
// nothing, never zero.

#include <QString>
#include <optional>

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

// Bill lines (current and posted), stock rows, products and composition lines of the goods.
[[nodiscard]] std::optional<qint64> goodsReferences(db::Transaction& tx, const QString& mtrlId);

// Bill lines (current and posted) of the goods that use the unit `extraUnit`; 0 for goods
// without an extra unit (a null unit).
[[nodiscard]] std::optional<qint64> extraUnitUses(db::Transaction& tx, const QString& mtrlId,
                                                  const QString& extraUnit);

// Bills (current and posted) whose store or issuing store it is, and its stock rows.
[[nodiscard]] std::optional<qint64> storeReferences(db::Transaction& tx, const QString& scId);

}  // namespace dulo::client
