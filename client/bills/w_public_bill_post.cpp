// The bill window's posting (单据过账), reverse posting (单据反过账) and printing (单据打印).

#include "client/app/application.h"
#include "client/bills/bill_print.h"
#include "client/bills/posting.h"
#include "client/bills/posting_command.h"
#include "client/bills/w_public_bill.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

void w_public_bill::cb_save_clicked() {
    Application& a = app();
    dw_2.setRedraw(false);
    // The lines booked are those stored when the posting runs: every accepted change is saved
    // at once, and the click has accepted the one being typed.
    const PostingOutcome outcome =
        postCommand(a.sqlca, a.gc_current_user, curr_bill_type, wf_held_header());
    switch (outcome) {
        case PostingOutcome::Refused:
        case PostingOutcome::Declined:
            break;
        case PostingOutcome::Gone:
            // No header under the number is this window's any more: closing leaves all as it is.
            ib_own_bill = false;
            ui::close(this);
            return;
        case PostingOutcome::Failed:
            // The rollback has left the bill in the current tables as it was.
            wf_read_bill();
            break;
        case PostingOutcome::Done:
            if (!wf_new_mode()) {
                ui::close(this);
                return;
            }
            // The next bill of the kind, set up as a new bill window sets it up.
            if (!wf_new_bill()) {
                ui::messageBox(posting_text::kNotice, posting_text::kNextHeader);
                ui::close(this);
                return;
            }
            wf_read_bill();
            break;
    }
    dw_2.setRedraw(true);
}

BillHeader w_public_bill::wf_held_header() {
    BillHeader held{curr_bino, {}};
    view::DataStore& dw = dw_1.store();
    if (dw.rowCount() < 1) {
        return held;
    }
    // As last read or saved: a change the database refused is not the bill's.
    for (const QString& column : billHeaderColumns()) {
        held.columns.insert(column, dw.getItem(1, column, view::Buffer::Primary, true));
    }
    return held;
}

void w_public_bill::cb_fgz_clicked() {
    Application& a = app();
    dw_2.setRedraw(false);
    const PostingOutcome outcome =
        reverseCommand(a.sqlca, a.gc_current_user, curr_bill_type, wf_held_header());
    if (outcome == PostingOutcome::Done || outcome == PostingOutcome::Gone) {
        // Reversed, the copy went with the bill; gone, closing leaves all as it is.
        ib_reversed = outcome == PostingOutcome::Done;
        ui::close(this);
        return;
    }
    if (outcome == PostingOutcome::Failed) {
        wf_read_bill();  // the copy, which the reversal never changes
    }
    dw_2.setRedraw(true);
}

void w_public_bill::cb_print_clicked() {
    Application& a = app();
    const int row = dw_2->getRow();
    const QString shown =
        row > 0 ? dw_2->getItemString(row, QStringLiteral("bi_no")) : QString(curr_bino);
    fillBillPrint(dw_3.store(), a.sqlca, curr_bill_type, curr_bino, shown, a.gc_username);
    gf_dw_printpreview(dw_3);
}

}  // namespace dulo::client
