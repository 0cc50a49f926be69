#pragma once
// The code files: the goods classes and the goods codes as GBK tab-separated lines in the
// working folder, written by the export and loaded back by the import, which first clears
// every bill, all stock, cost prices, products, classes and goods and restarts the bill
// numbering (the system initialisation).

#include <QList>
#include <QString>
#include <QVariantList>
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
// dw_code_mtrlid.
struct CodeFileRows {
    QList<QVariantList> classes;
    QList<QVariantList> goods;
};

// Reads both files of `folder` and checks every line: the files open, each line has its fields,
// numbers are numbers, texts fit their byte widths, keys are present and unique. Answers the notice
// that names the file and line at fault, or nothing when both files are sound.
[[nodiscard]] std::optional<CodeNotice> readCodeFiles(const QString& folder, CodeFileRows* rows);

// In one transaction: deletes every bill, stock row, cost row, product, class and goods code,
// restarts every bill kind's numbering at 1 and inserts the rows. Rolls all of it back when
// any step fails.
[[nodiscard]] CodeNotice resetAndLoadCodes(db::Transaction& tx, const CodeFileRows& rows);

// Both of the above: nothing is deleted unless both files are sound.
[[nodiscard]] CodeNotice importCodes(db::Transaction& tx, const QString& folder);

}  // namespace dulo::client
