#pragma once
// The code files: the goods classes and the goods codes as GBK tab-separated lines in the
// working folder, written by the export and loaded back by the import, which first clears
// every bill, all stock, cost prices, products, classes and goods and restarts the bill
// numbering (the system initialisation).

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

inline constexpr const char* kClassFile = "rst_mtrlclass.txt";
inline constexpr const char* kGoodsFile = "rst_mtrlid.txt";

// A box for the operator: title and text. `ok` tells success from refusal or failure.
struct CodeNotice {
    bool ok = false;
    QString title;
    QString text;
};

// Writes both files into `folder`. Nothing is written when a text of either table holds a tab
// or a line break (the line would not read back as it was).
[[nodiscard]] CodeNotice exportCodes(db::Transaction& tx, const QString& folder);

// The rows of both files, in the column order of the views dw_code_mtrlclass and
// dw_code_mtrlid. A file that cannot be opened is no fault: its table is loaded empty.
struct CodeFileRows {
    QList<QVariantList> classes;
    QList<QVariantList> goods;
    bool classFileMissing = false;
    bool goodsFileMissing = false;
};

// Receives the notice of a code file that cannot be opened, at the point of the import where
// its table would have been loaded.
using CodeNotify = std::function<void(const CodeNotice&)>;

// Reads both files of `folder` and checks every line: each line has its fields, numbers are
// numbers, texts fit their byte widths, keys are present and unique. Answers the notice that
// names the file and line at fault, or nothing when the files present are sound.
[[nodiscard]] std::optional<CodeNotice> readCodeFiles(const QString& folder, CodeFileRows* rows);

// In one transaction: deletes every bill, stock row, cost row, product, class and goods code,
// restarts every bill kind's numbering at 1 and inserts the rows (`notify` hears of each
// missing file in turn). Rolls all of it back when any step fails.
[[nodiscard]] CodeNotice resetAndLoadCodes(db::Transaction& tx, const CodeFileRows& rows,
                                           const CodeNotify& notify);

// Both of the above: nothing is deleted while a file present is malformed.
[[nodiscard]] CodeNotice importCodes(db::Transaction& tx, const QString& folder,
                                     const CodeNotify& notify);

}  // namespace dulo::client
