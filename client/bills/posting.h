#pragma once
// Posting and reverse posting of a bill: the gates before anything is written, and the one
// transaction that books the lines into stock and cost and moves the bill between the current
// and the posted tables (or, reversing, takes it out of the books).
//
// Nothing here asks or tells the operator: the refusals, the warnings that the line steps raise
// (gathered in order) and the database's reason are handed back, and the command that the bill
// window runs (posting_command.h) shows them after the transaction has ended, so that no box
// ever waits for the operator while this client holds the database's write lock.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

#include "client/billtables/bill_life.h"

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

// Posting books a bill's lines with their kind's effects; reversal takes them back.
enum class PostingDirection : int { Post = 1, Reverse = -1 };

// A message box to show: title and text as the operator reads them.
struct PostingBox {
    QString title;
    QString text;
    friend bool operator==(const PostingBox&, const PostingBox&) = default;
};

// One line of the bill as stored: the goods, the line's unit, quantity and price, and the goods'
// units with the factor of the extra unit.
struct PostingLine {
    QString mtrl_id;
    QVariant bd_units;
    QVariant bd_qntty;
    QVariant bd_uprice;
    QVariant mtrl_units;
    QVariant mtrl_unitsf;
    QVariant mtrl_convdig;
};

// A bill as posting and reverse posting read it from the database: the window's kind and number,
// the header's stores and department, and the lines with a goods code, by line number.
struct PostingBill {
    QString kind;        // curr_bill_type
    QString bi_no;       // curr_bino
    QVariant sc_id;      // the store (for a transfer the receiving one)
    QVariant sc_deptid;  // for a transfer the issuing store
    QVariant bi_dept;
    std::vector<PostingLine> lines;
    // From a window: the header as the window holds it. The transaction books the bill only
    // while the header under the number is still that one (open, or shown for viewing); none:
    // any header in the command's state.
    std::optional<BillHeader> held;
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

// Posting's refusal of a line of the kind (number `row`, from 1) whose amount, in its own unit
// or in base units, is beyond the numbers the books hold; nothing for any other line. The bill
// window refuses such a quantity or price as it is typed.
[[nodiscard]] std::optional<PostingBox> tooLargeRefusal(const QString& kind,
                                                        const PostingLine& line, int row);

// The fixed texts of both commands.
namespace posting_text {
inline const QString kNotice = QStringLiteral("提示");
inline const QString kWarning = QStringLiteral("警告");
inline const QString kNoRight = QStringLiteral("您无权对此仓库进行操作");
// A bill whose store (%1, the header's name of the field) has not been chosen.
inline const QString kNoStore =
    QStringLiteral("单据还没有选择%1,不能过账。请先在单据上选择%1,再过账");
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
// Lines whose numbers are beyond what the books hold: the line's quantity or amount, and the
// stock or cost that booking it would leave.
inline const QString kLineTooLarge = QStringLiteral(
    "单据第%1行(货品%2)的数量或金额超出了系统能记录的范围,不能%3。请改正这一行的数量或单价");
inline const QString kResultTooLarge = QStringLiteral(
    "单据第%1行(货品%2)%3后的库存数量或成本单价超出了系统能记录的范围,不能%3。"
    "请核对这一行的数量和单价");
// The bill in the window is no longer in the database: another client posted, voided or
// reversed it, or the system was initialised.
inline const QString kGone =
    QStringLiteral("此单据已不存在,可能已被其他用户过账、作废或反过账,本窗口将关闭");
// The bill in the window was handed back to the pending bills by another client.
inline const QString kReleased =
    QStringLiteral("此单据已被其他用户放回待处理业务,本窗口将关闭。请从待处理业务中重新打开此单据");
// The posted bill shown in the window is posted again: a login while nobody counted as online
// ended its viewing.
inline const QString kViewEnded = QStringLiteral(
    "其他用户登录时结束了本窗口对此单据的查看,此单据仍是已过账单据,本窗口将关闭。"
    "请从单据查询中重新打开此单据");
}  // namespace posting_text

// Where the bill that a window holds stands for the command: the open bill in the current tables
// for posting, the posted bill shown for viewing for reversal. Nothing on a database error.
[[nodiscard]] std::optional<HeldBill> billHeld(db::Transaction& sqlca, PostingDirection direction,
                                               const BillHeader& held);

// The store-right check: whether the operator named `opName` holds a right on the store. An
// operator who is not found (or not found once), a missing store and a failed count refuse.
[[nodiscard]] bool storeRight(db::Transaction& sqlca, const QString& opName, const QVariant& scId);

// The gates of posting, in order: a store chosen, the right on the store, the department (for a
// kind that has one), the same store on both sides of a transfer, the right on the issuing store
// of a transfer, and lines that cannot be turned into base units or whose amount is no number
// the books hold. Reverse posting passes the rights on the stores and the lines, the posted
// ones. The box that refuses, or nothing.
[[nodiscard]] std::optional<PostingBox> gateRefusal(db::Transaction& sqlca, const QString& opName,
                                                    const PostingBill& bill,
                                                    PostingDirection direction);

struct PostingResult {
    bool ok = false;
    // The bill was no longer there when the transaction began.
    bool gone = false;
    // The warnings of the line steps, in the order they arose. The final failure message is
    // not among them.
    std::vector<PostingBox> warnings;
    // The database's text of the statement (or the commit) that failed, if one did.
    QString reason;
};

// The transaction of posting the bill `bill.bi_no`, as the gates passed it: auto-commit off; the
// header and the lines read again and locked, as stored now (the header still open, on the
// stores the gates checked); per stored line the cost step (goods received) and the stock and
// lent steps of the kind; the archive of exactly those lines, each statement changing exactly
// the rows it must; commit when nothing failed, else rollback; auto-commit on again.
//
// Reverse posting likewise: the posted header and lines read again and locked (still posted and
// shown for viewing, on the stores the gates checked), per posted line the steps taken back, the
// posted header deleted with those lines and, from a window, the copy it shows with them; commit
// or rollback as a whole.
[[nodiscard]] PostingResult bookBill(db::Transaction& sqlca, const PostingBill& bill,
                                     PostingDirection direction);
[[nodiscard]] inline PostingResult postBill(db::Transaction& sqlca, const PostingBill& bill) {
    return bookBill(sqlca, bill, PostingDirection::Post);
}
[[nodiscard]] inline PostingResult reverseBill(db::Transaction& sqlca, const PostingBill& bill) {
    return bookBill(sqlca, bill, PostingDirection::Reverse);
}

// The bill `bino` as stored where the command finds it: the current tables for posting, the
// posted ones for reversal; the header's stores and department and the lines with a goods code,
// by line number. 0, 100 when there is no header in the command's state (open in a window, or
// shown for viewing), or negative (sqlErrText tells).
[[nodiscard]] int readBill(db::Transaction& sqlca, PostingDirection direction, const QString& kind,
                           const QString& bino, PostingBill* bill);
// The bill `bino` of the current tables as stored. Nothing when there is no header or on an
// error.
[[nodiscard]] std::optional<PostingBill> readCurrentBill(db::Transaction& sqlca,
                                                         const QString& kind, const QString& bino);

}  // namespace dulo::client
