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
// handed back to the pending bills is told so: it is still there, to be opened again; so is a
// viewed bill that is posted again, its viewing ended by a login.
PostingOutcome gone(db::Transaction& sqlca, PostingDirection direction, const BillHeader* held) {
    const bool released = held && billHeld(sqlca, direction, *held) == HeldBill::Released;
    show({kNotice, !released                             ? kGone
                   : direction == PostingDirection::Post ? kReleased
                                                         : kViewEnded});
    return PostingOutcome::Gone;
}

PostingOutcome reported(db::Transaction& sqlca, PostingDirection direction,
                        const PostingResult& result, const BillHeader* held) {
    if (result.gone) {
        return gone(sqlca, direction, held);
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

// Either command: the bill read as stored where the command finds it (only while the header
// there is the one the window holds), the gates, the question; for posting the posting operator
// written into the header; the transaction and what it answered.
PostingOutcome run(db::Transaction& sqlca, const QString& opName, PostingDirection direction,
                   const QString& kind, const BillHeader& held) {
    const std::optional<HeldBill> where = billHeld(sqlca, direction, held);
    if (!where) {
        show({kNotice, withReason(kFailed, sqlca.sqlErrText())});
        return PostingOutcome::Failed;
    }
    if (*where != HeldBill::Held) {
        return gone(sqlca, direction, &held);
    }
    PostingBill bill;
    const int rc = readBill(sqlca, direction, kind, held.bi_no, &bill);
    if (rc == 100) {
        return gone(sqlca, direction, &held);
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
    bill.held = held;
    if (posting) {
        const std::optional<HeldBill> signed_ = writePostingOperator(sqlca, held, opName);
        if (!signed_) {
            show({kNotice, withReason(kHeaderInfo, sqlca.sqlErrText())});
            return PostingOutcome::Refused;
        }
        if (*signed_ != HeldBill::Held) {
            return gone(sqlca, direction, &held);  // between the gates and the answer
        }
        bill.held->columns.insert(QStringLiteral("bi_operator"), opName);
    }
    return reported(sqlca, direction, bookBill(sqlca, bill, direction), &*bill.held);
}

}  // namespace

PostingOutcome postCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                           const BillHeader& held) {
    return run(sqlca, opName, PostingDirection::Post, kind, held);
}

PostingOutcome reverseCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                              const BillHeader& held) {
    return run(sqlca, opName, PostingDirection::Reverse, kind, held);
}

}  // namespace dulo::client
