/*
 * Builds the printed bill in the print view: labelBillPrint rewrites the heading through one
 * modify string, and fillBillPrint labels it, reads the bill, pads it with blank lines to whole
 * pages and numbers every line.
 */
#include "client/bills/bill_print.h"

#include <QStringList>

#include "client/bills/bill_kinds.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

int billPrintBlankLines(int lines) {
    // Worked: 0 lines give 39 blanks, 40 lines leave rest 1 and give 38, and 78 lines give 0.
    if (lines <= 0) {
        return kBillPrintPageLines;
    }
    const int rest = lines % kBillPrintPageLines;
    return rest == 0 ? 0 : kBillPrintPageLines - rest;
}

void labelBillPrint(view::DataStore& dw_3, const QString& kind) {
    const BillKind& k = billKind(kind);
    if (k.id == BillKindId::Other) {
        return;  // a kind the print does not know keeps its designed labels
    }
    const auto label = [](QStringView text) { return text.toString() + QStringLiteral(":"); };
    // All changes go to the view in one space-joined modify call; the store label always changes,
    // the department label only for kinds that have a department.
    QStringList changes{QStringLiteral("sc_id_t.text='%1'").arg(label(k.storeLabel))};
    if (k.department) {
        changes << QStringLiteral("bi_dept_t.text='%1'").arg(label(k.deptLabel));
    } else {
        // A stocktake has no department and nobody who hands the goods over.
        for (const char* name :
             {"bi_dept_t", "bi_dept", "bi_handle_t", "bi_handle", "bi_master_t", "bi_master"}) {
            changes << QString::fromLatin1(name) + QStringLiteral(".visible=0");
        }
    }
    if (k.betweenStores()) {
        changes << QStringLiteral("bi_handle_t.text='库管员:'")
                << QStringLiteral("bi_master_t.text='仓库主管:'");
    }
    (void)dw_3.modify(changes.join(QLatin1Char(' ')));
}

void fillBillPrint(view::DataStore& dw_3, db::Transaction& sqlca, const QString& kind,
                   const QString& bino, const QString& blankBino, const QString& username) {
    labelBillPrint(dw_3, kind);
    dw_3.setTransObject(sqlca);
    (void)dw_3.retrieve({username, bino});
    const int n = dw_3.rowCount();
    // Read before the blanks go in, so every blank carries the first line's operator; with no
    // lines they carry an empty text.
    const QString operatorText =
        n > 0 ? dw_3.getItemString(1, QStringLiteral("bi_operator")) : QString();
    for (int k = 0, blanks = billPrintBlankLines(n); k < blanks; ++k) {
        const int row = dw_3.insertRow(0);
        (void)dw_3.setItem(row, QStringLiteral("bi_no"), blankBino);
        (void)dw_3.setItem(row, QStringLiteral("bi_operator"), operatorText);
    }
    // Runs over the blanks too, so the numbering counts bill lines and blank lines alike.
    for (int r = 1; r <= dw_3.rowCount(); ++r) {
        (void)dw_3.setItem(r, QStringLiteral("bd_item"), r);
    }
}

}  // namespace dulo::client
