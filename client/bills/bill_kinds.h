#pragma once
// The eight bill kinds: each kind's code, the labels its header and its print carry, and what a
// posted line of the kind does to stock, lent goods and cost. Posting books a line with these
// effects, reverse posting takes them back; a new kind is one row of the table.

#include <QString>
#include <QStringView>

namespace dulo::client {

enum class BillKindId {
    GoodsReceived,  // 货品入库单
    GoodsIssued,    // 货品出库单
    ReturnIn,       // 退货入库单
    ReturnOut,      // 退货出库单
    LentOut,        // 借调出库单
    LentReturned,   // 返还入库单
    Stocktake,      // 货品盘点单
    Transfer,       // 库存商品调拨
    Other,          // a code that is none of the above: no labels, no effect
};

struct BillKind {
    BillKindId id;
    QStringView code;  // bt_id, the first two characters of every number of the kind
    // The labels of the header's department and store fields (the print adds a colon). No
    // department label: the kind has no department, and its department and people are hidden.
    QStringView deptLabel;
    QStringView storeLabel;
    // Whether posting asks for the department first.
    bool department;
    // The line's price is typed and books into the goods' moving-average cost.
    bool cost;
    // A posted line's quantity goes into (+1) or out of (-1): the stock of the store `sc_id`,
    // the quantity lent out from it, and the stock of the issuing store `sc_deptid`.
    int stock;
    int lent;
    int issuing;

    // A transfer: the department field names the issuing store, the people are the stores'.
    [[nodiscard]] bool betweenStores() const { return issuing != 0; }
};

// The kind of the code; the Other kind for a code that names none.
[[nodiscard]] const BillKind& billKind(QStringView code);
[[nodiscard]] const BillKind& billKind(BillKindId id);
// The code of a kind, as the bill tables and the bill window's parameter carry it.
[[nodiscard]] QString billKindCode(BillKindId id);

}  // namespace dulo::client
