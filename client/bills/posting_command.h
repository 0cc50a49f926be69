#pragma once
// Posting and reverse posting as the bill window's buttons run them: the engine (posting.h)
// answers, these commands ask the operator and show what it answered, in its order, once the
// transaction has ended.

#include <QString>

#include "client/billtables/bill_life.h"

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

enum class PostingOutcome {
    Refused,   // a gate refused, or the header could not name the posting operator
    Declined,  // the operator answered No
    Done,      // committed
    Failed,    // rolled back; the final message was shown
    Gone,      // the bill is no longer in the database; the operator was told
};

// Posting as the button runs it for the bill of the current tables whose header the window
// holds as `held`, up to the end of its transaction: the bill read as stored, the gates (the
// refusing box), the confirmation, the posting operator written into the header, the
// transaction; then the warnings of the lines in their order and, on failure, the final message
// with the database's reason. A header under the number that is not `held` is not the window's
// bill: it is gone, or handed back to the pending bills.
[[nodiscard]] PostingOutcome postCommand(db::Transaction& sqlca, const QString& opName,
                                         const QString& kind, const BillHeader& held);
// Reverse posting of the posted bill that the window shows for viewing, whose header it holds as
// `held`, likewise: the posted bill read, the gates, the confirmation, the transaction, the
// warnings and the final message. A posted bill under the number that is not `held`, viewed, is
// not the window's: it is gone, or posted again once a login ended its viewing.
[[nodiscard]] PostingOutcome reverseCommand(db::Transaction& sqlca, const QString& opName,
                                            const QString& kind, const BillHeader& held);

}  // namespace dulo::client
