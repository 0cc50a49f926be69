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

// A failure's text with the database's own reason under it, when there is one.
QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + kReason + reason;
}

PostingOutcome gone() {
    show({kNotice, kGone});
    return PostingOutcome::Gone;
}

PostingOutcome reported(const PostingResult& result) {
    if (result.gone) {
        return gone();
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

// Either command: the bill read as stored where the command finds it, the gates, the question;
// for posting the posting operator written into the header; the transaction and what it
// answered.
PostingOutcome run(db::Transaction& sqlca, const QString& opName, PostingDirection direction,
                   const QString& kind, const QString& bino) {
    PostingBill bill;
    const int rc = readBill(sqlca, direction, kind, bino, &bill);
    if (rc == 100) {
        return gone();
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
    if (posting) {
        if (!writePostingOperator(sqlca, bino, opName)) {
            show({kNotice, withReason(kHeaderInfo, sqlca.sqlErrText())});
            return PostingOutcome::Refused;
        }
        if (sqlca.sqlNRows() == 0) {
            return gone();  // between the gates and the answer
        }
    }
    return reported(bookBill(sqlca, bill, direction));
}

}  // namespace

PostingOutcome postCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                           const QString& bino) {
    return run(sqlca, opName, PostingDirection::Post, kind, bino);
}

PostingOutcome reverseCommand(db::Transaction& sqlca, const QString& opName, const QString& kind,
                              const QString& bino) {
    return run(sqlca, opName, PostingDirection::Reverse, kind, bino);
}

}  // namespace dulo::client
