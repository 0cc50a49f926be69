/*
 * Counts the rows in other tables that refer to a goods code, to an extra unit of a goods, or to a
 * store code. Each count is the sum of several single-row count queries, run on the caller's
 * transaction with the same host values. If any one query fails, the whole answer is nullopt
 * rather than a partial sum, so callers can tell a count that was not taken from a zero.
 */
#include "client/codes/references.h"

#include <initializer_list>

#include "runtime/db/transaction.h"

namespace dulo::client {

namespace {

// Adds single-row counts, each bound to the same host values.
std::optional<qint64> sumOfCounts(db::Transaction& tx, std::initializer_list<const char*> counts,
                                  const db::Values& values) {
    qint64 total = 0;
    for (const char* sql : counts) {
        qint64 n = 0;
        // A non-zero answer from selectInto ends the sum at once, and the counts taken before it
        // are thrown away.
        if (tx.selectInto(QString::fromLatin1(sql), values, {&n}) != 0) {
            return std::nullopt;
        }
        total += n;
    }
    return total;
}

}  // namespace

std::optional<qint64> goodsReferences(db::Transaction& tx, const QString& mtrlId) {
    return sumOfCounts(tx,
                       {"SELECT count(*) FROM curr_bill_detail WHERE mtrl_id = ?",
                        "SELECT count(*) FROM bill_detail WHERE mtrl_id = ?",
                        "SELECT count(*) FROM mtrl_store WHERE mtrl_id = ?",
                        "SELECT count(*) FROM product WHERE prd_id = ?",
                        "SELECT count(*) FROM product_detail WHERE mtrl_id = ?"},
                       {mtrlId});
}

std::optional<qint64> extraUnitUses(db::Transaction& tx, const QString& mtrlId,
                                    const QString& extraUnit) {
    // Only a null unit skips the queries. An empty but non-null unit is still counted against
    // bd_units.
    if (extraUnit.isNull()) {
        return 0;
    }
    return sumOfCounts(tx,
                       {"SELECT count(*) FROM curr_bill_detail WHERE mtrl_id = ? AND bd_units = ?",
                        "SELECT count(*) FROM bill_detail WHERE mtrl_id = ? AND bd_units = ?"},
                       {mtrlId, extraUnit});
}

std::optional<qint64> storeReferences(db::Transaction& tx, const QString& scId) {
    // sc_id and sc_deptid are both matched against the one code, so a bill that names the store in
    // both columns counts twice.
    return sumOfCounts(tx,
                       {"SELECT count(*) FROM curr_bill WHERE sc_id = ?",
                        "SELECT count(*) FROM curr_bill WHERE sc_deptid = ?",
                        "SELECT count(*) FROM bill WHERE sc_id = ?",
                        "SELECT count(*) FROM bill WHERE sc_deptid = ?",
                        "SELECT count(*) FROM mtrl_store WHERE sc_id = ?"},
                       {scId});
}

}  // namespace dulo::client
