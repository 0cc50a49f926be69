#pragma once
// Posting and reverse posting of a bill: the gates before anything is written, and the one
// transaction that books the lines into stock and cost and moves the bill between the current
// and the posted tables (or, reversing, takes it out of the books).
//
// The warnings that the line steps raise are gathered in order and handed back; the caller
// shows them after the transaction has ended, so that no box ever waits for the operator while
// this client holds the database's write lock.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

// A message box to show: title and text as the operator reads them.
struct PostingBox {
    QString title;
    QString text;
    friend bool operator==(const PostingBox&, const PostingBox&) = default;
};

// One line of the bill as the line grid holds it: the goods, the line's unit, quantity and
// price, and the goods' units with the factor of the extra unit.
struct PostingLine {
    QString mtrl_id;
    QVariant bd_units;
    QVariant bd_qntty;
    QVariant bd_uprice;
    QVariant mtrl_units;
    QVariant mtrl_unitsf;
    QVariant mtrl_convdig;
};

// What posting and reverse posting need of the window: the kind, the number, the header's
// stores and department, and the lines with a goods code, in row order.
struct PostingBill {
    QString kind;        // curr_bill_type
    QString bi_no;       // curr_bino
    QVariant sc_id;      // the store (for a transfer the receiving one)
    QVariant sc_deptid;  // for a transfer the issuing store
    QVariant bi_dept;
    std::vector<PostingLine> lines;
};

// A line in base units.
struct BaseLine {
    QString mtrl_id;
    double q = 0;  // cmp_qntty
    double u = 0;  // cmp_uprice
};

// The quantity and price of a line in the goods' base unit: unchanged in the base unit,
// times / divided by the factor in the extra unit. Nothing when a value is missing, the unit is
// neither of the goods' units, the factor is missing or 0, or the result is not finite.
[[nodiscard]] std::optional<BaseLine> baseUnits(const PostingLine& line);

// The fixed texts of both commands.
namespace posting_text {
inline const QString kNotice = QStringLiteral("提示");
inline const QString kWarning = QStringLiteral("警告");
inline const QString kNoRight = QStringLiteral("您无权对此仓库进行操作");
inline const QString kChooseDept = QStringLiteral("请选择收发部门");
inline const QString kSameStore = QStringLiteral("系统不允许进行同库调拨");
inline const QString kConfirmPost =
    QStringLiteral("草稿单据一旦存盘,就不能再作修改了.\r    您真的要存盘吗?");
inline const QString kConfirmReverse = QStringLiteral("您真的要对此单据进行反过账吗?");
inline const QString kNegativeFail = QStringLiteral("库存余额出现负数,过账失败");
inline const QString kNegative = QStringLiteral("库存余额出现负数");
inline const QString kLentNegative = QStringLiteral("库存借出余额出现负数");
inline const QString kNoCost = QStringLiteral("某些货品不存在成本单价");
inline const QString kCostNegative = QStringLiteral("库存单价出现负数,过账失败");
inline const QString kNoStock = QStringLiteral("某些货品不存在库存");
inline const QString kFailed = QStringLiteral("在进行单据过账时,产生错误,过账失败!");
inline const QString kHeaderInfo = QStringLiteral("在更新单据头信息时,产生错误");
inline const QString kNextHeader = QStringLiteral("在更新单据头时,产生错误");
}  // namespace posting_text

// The store-right check: whether the operator named `opName` holds a right on the store. An
// operator who is not found (or not found once), a missing store and a failed count refuse.
[[nodiscard]] bool storeRight(db::Transaction& sqlca, const QString& opName, const QVariant& scId);

// The gates of posting, in order: the right on the store, the department (not for a
// stocktake), the same store on both sides of a transfer, the right on the issuing store of a
// transfer, and lines that cannot be turned into base units. The box that refuses, or nothing.
[[nodiscard]] std::optional<PostingBox> postingRefusal(db::Transaction& sqlca,
                                                       const QString& opName,
                                                       const PostingBill& bill);
// The gates of reverse posting: the rights on the store (both stores of a transfer) and the
// lines.
[[nodiscard]] std::optional<PostingBox> reversalRefusal(db::Transaction& sqlca,
                                                        const QString& opName,
                                                        const PostingBill& bill);

// Writes the posting operator into the open bill's header, under auto-commit.
[[nodiscard]] bool writePostingOperator(db::Transaction& sqlca, const QString& bino,
                                        const QString& opName);

struct PostingResult {
    bool ok = false;
    // The warnings of the line steps, in the order they arose. The final failure message is
    // not among them.
    std::vector<PostingBox> warnings;
};

// The transaction of posting: auto-commit off; the header read again (still in the current
// tables and open); per line the cost step (goods received) and the stock and lent steps of the
// kind; the archive, each statement changing exactly the rows it must; commit when nothing
// failed, else rollback; auto-commit on again.
[[nodiscard]] PostingResult postBill(db::Transaction& sqlca, const PostingBill& bill);
// The transaction of reverse posting: the posted header read again (still posted and shown
// for viewing, with as many lines as the bill), per line the reverse steps, the posted header
// deleted; commit or rollback as a whole.
[[nodiscard]] PostingResult reverseBill(db::Transaction& sqlca, const PostingBill& bill);

enum class PostingOutcome {
    Refused,   // a gate refused, or the header could not name the posting operator
    Declined,  // the operator answered No
    Done,      // committed
    Failed,    // rolled back; the final message was shown
};

// Posting as the button runs it up to the end of its transaction: the gates (the refusing box),
// the confirmation, the posting operator written into the header, the transaction; then the
// warnings of the lines in their order and, on failure, the final message.
[[nodiscard]] PostingOutcome postCommand(db::Transaction& sqlca, const QString& opName,
                                         const PostingBill& bill);
// Reverse posting likewise: the gates, the confirmation, the transaction, the warnings and the
// final message.
[[nodiscard]] PostingOutcome reverseCommand(db::Transaction& sqlca, const QString& opName,
                                            const PostingBill& bill);

// The bill `bino` of the current tables as the bill window shows it: the header's stores and
// department and the lines whose goods exist, by line number. Nothing when there is no header.
[[nodiscard]] std::optional<PostingBill> readCurrentBill(db::Transaction& sqlca,
                                                         const QString& kind, const QString& bino);

}  // namespace dulo::client
