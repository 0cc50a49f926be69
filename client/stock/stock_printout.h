#pragma once
// The settings that make the stock printout of the stock query a stock report or a count
// sheet: the title after the store selection and the body objects hidden and then shown. Both
// print subtotal rows when the subtotal box is ticked, so that neither depends on what the
// other printed before.

#include <QString>
#include <QStringList>

namespace dulo::client {

struct StockPrintout {
    QString titleSuffix;  // also the printout's name: the preview's title and the PDF's
    QStringList hide;
    QStringList show;
};

// The stock report: costs and the store, subtotals as the box says.
[[nodiscard]] const StockPrintout& stockReport();
// The count sheet: blank count columns, no costs, the store last.
[[nodiscard]] const StockPrintout& countSheet();

}  // namespace dulo::client
