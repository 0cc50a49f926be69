#include "client/bills/posting_command.h"

#include "client/bills/posting.h"
#include "client/billtables/bill_life.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

using namespace posting_text;

namespace {

void show(const PostingBox& box) {
    ui::messageBox(box.title, box.text,
                   box.title == kWarning ? ui::Icon::Exclamation : ui::Icon::Information);
}

bool confirmed(const QString& text) {
    return ui::messageBox(kNotice, text, ui::Icon::Question, ui::Buttons::YesNo) == 1;
}

// A failure's text with the database's reason under it, when there is one.
QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

// The bill is no longer where the command looked for it. A window's bill that another client
// handed back to the pending bills is told so: it is still there, to be opened again.
PostingOutcome gone(db::Transaction& sqlca, const BillHeader* held) {
    const bool released = held && heldBill(sqlca, *held) == HeldBill::Released;
    show({kNotice, released ? kReleased : kGone});
    return PostingOutcome::Gone;
}

PostingOutcome reported(db::Transaction& sqlca, const PostingResult& result,
                        const BillHeader* held) {
    if (result.gone) {
        return gone(sqlca, held);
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

// Either command: the bill read as stored where the command finds it (posting: only while the
// header under the number is the one the window holds), the gates, the question; for posting
// the posting operator written into the header; the transaction and what it answered.
PostingOutcome run(db::Transaction& sqlca, const QString& opName, PostingDirection direction,
                   const QString& kind, const QString& bino, const BillHeader* held) {
    if (held) {
        const std::optional<HeldBill> where = heldBill(sqlca, *held);
        if (!where) {
            show({kNotice, withReason(kFailed, sqlca.sqlErrText())});
            return PostingOutcome::Failed;
        }
        if (*where != HeldBill::Held) {
            return gone(sqlca, held);
        }
    }
    PostingBill bill;
    const int rc = readBill(sqlca, direction, kind, bino, &bill);
    if (rc == 100) {
        return gone(sqlca, held);
    }
    if (rc < 0) {
        show({kNotice, withReason(kFailed, sqlca.sqlErrText())});
        return PostingOutcome::Failed;
    }
    if (const std::optional<PostingBox> refusal = gateRefusal(sqlca, opName, bill, direction)) {
        show(*refusal);
        return PostingOutcome::Refused;
    }
    const bool posting = direction == PostingDirection::Post;
    if (!confirmed(posting ? kConfirmPost : kConfirmReverse)) {
        return PostingOutcome::Declined;
    }
    if (posting && held) {
        if (!writePostingOperator(sqlca, *held, opName)) {
            show({kNotice, withReason(kHeaderInfo, sqlca.sqlErrText())});
            return PostingOutcome::Refused;
        }
        if (sqlca.sqlNRows() == 0) {
            return gone(sqlca, held);  // between the gates and the answer
        }
        bill.held = *held;
        bill.held->columns.insert(QStringLiteral("bi_operator"), opName);
    }
    return reported(sqlca, bookBill(sqlca, bill, direction), bill.held ? &*bill.held : held);
}

}  // namespace

PostingOutcome postCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                           const BillHeader& held) {
    return run(sqlca, opName, PostingDirection::Post, kind, held.bi_no, &held);
}

PostingOutcome reverseCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                              const QString& bino) {
    return run(sqlca, opName, PostingDirection::Reverse, kind, bino, nullptr);
}

}  // namespace dulo::client
