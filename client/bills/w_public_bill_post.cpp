// The bill window's posting (单据过账), reverse posting (单据反过账) and printing (单据打印).

#include "client/app/application.h"
#include "client/bills/bill_print.h"
#include "client/bills/posting.h"
#include "client/bills/w_public_bill.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {

// The bill as the window holds it: the header's stores and department, and the grid's lines
// with a goods code, in row order (the blank lines are the grid's alone).
PostingBill billOf(const QString& kind, const QString& bino, view::DataStore& header,
                   view::DataStore& lines) {
    PostingBill bill;
    bill.kind = kind;
    bill.bi_no = bino;
    bill.sc_id = header.getItem(1, QStringLiteral("sc_id"));
    bill.sc_deptid = header.getItem(1, QStringLiteral("sc_deptid"));
    bill.bi_dept = header.getItem(1, QStringLiteral("bi_dept"));
    for (int row = 1; row <= lines.rowCount(); ++row) {
        const QVariant id = lines.getItem(row, QStringLiteral("mtrl_id"));
        if (id.isNull()) {
            continue;
        }
        const auto item = [&](const char* column) {
            return lines.getItem(row, QString::fromLatin1(column));
        };
        bill.lines.push_back({id.toString(), item("bd_units"), item("bd_qntty"), item("bd_uprice"),
                              item("mtrl_units"), item("mtrl_unitsf"), item("mtrl_convdig")});
    }
    return bill;
}

}  // namespace

void w_public_bill::cb_save_clicked() {
    Application& a = app();
    dw_2.setRedraw(false);
    const PostingOutcome outcome = postCommand(
        a.sqlca, a.gc_current_user, billOf(curr_bill_type, curr_bino, dw_1.store(), dw_2.store()));
    switch (outcome) {
        case PostingOutcome::Refused:
        case PostingOutcome::Declined:
            break;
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

void w_public_bill::cb_fgz_clicked() {
    Application& a = app();
    dw_2.setRedraw(false);
    const PostingOutcome outcome = reverseCommand(
        a.sqlca, a.gc_current_user, billOf(curr_bill_type, curr_bino, dw_1.store(), dw_2.store()));
    if (outcome == PostingOutcome::Done) {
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
    (void)gf_dw_printpreview(dw_3);
}

}  // namespace dulo::client
