#pragma once
// The printed bill (单据打印): the print view `dw_prt_curr_bill` filled with the bill as stored,
// the heading labelled for the kind, blank lines to whole pages of 39 lines, every line
// numbered.

#include <QString>

namespace dulo::db {
class Transaction;
}
namespace dulo::view {
class DataStore;
}

namespace dulo::client {

// Lines on every printed page, bill lines and blank lines together.
inline constexpr int kBillPrintPageLines = 39;

// The blank lines that complete `lines` printed lines to whole pages: a bill without lines and
// one of up to 39 lines print one page, one of exactly 39 lines no blank line.
[[nodiscard]] int billPrintBlankLines(int lines);

// Labels of the heading for the kind: the department and store labels, and for a stocktake
// the department and people hidden; for a transfer the issuing store's keeper and head.
void labelBillPrint(view::DataStore& dw_3, const QString& kind);

// Fills the print view: the labels, the bill `bino` read with `username` as the enterprise
// name, blank lines carrying `blankBino` and the operator of the first line, and every line
// numbered from 1.
void fillBillPrint(view::DataStore& dw_3, db::Transaction& sqlca, const QString& kind,
                   const QString& bino, const QString& blankBino, const QString& username);

}  // namespace dulo::client
