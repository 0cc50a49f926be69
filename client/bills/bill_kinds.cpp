/*
 * Keeps the bill kinds in a compile-time table that stands in id order, so a kind by id is a plain
 * index and a kind by code is a scan over the nine rows. Lookups answer references into the static
 * table.
 */
#include "client/bills/bill_kinds.h"

#include <array>

namespace dulo::client {

namespace {

using K = BillKindId;

// By id; the Other kind last.
constexpr std::array<BillKind, 9> kKinds{{
    // id               code   dept label   store label  dept   cost   stock lent issuing
    {K::GoodsReceived, u"01", u"发货部门", u"收货仓库", true, true, +1, 0, 0},
    {K::GoodsIssued, u"02", u"收货部门", u"发货仓库", true, false, -1, 0, 0},
    {K::ReturnIn, u"03", u"退货部门", u"收货仓库", true, false, +1, 0, 0},
    {K::ReturnOut, u"04", u"收货部门", u"退货仓库", true, false, -1, 0, 0},
    {K::LentOut, u"05", u"借货部门", u"发货仓库", true, false, -1, +1, 0},
    {K::LentReturned, u"06", u"还货部门", u"收货仓库", true, false, +1, -1, 0},
    {K::Stocktake, u"07", {}, u"盘点仓库", false, false, +1, 0, 0},
    {K::Transfer, u"08", u"发货仓库", u"收货仓库", true, false, +1, 0, -1},
    {K::Other, {}, {}, {}, true, false, 0, 0, 0},
}};

// Checked by the static_assert below at compile time: a row out of order would make billKind(id)
// answer another kind's effects.
constexpr bool inIdOrder() {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (std::size_t(kKinds[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inIdOrder(), "the kinds stand in the order of their ids");

}  // namespace

const BillKind& billKind(QStringView code) {
    for (const BillKind& k : kKinds) {
        // Other has no code, so it is never matched here and comes only as the fallback.
        if (!k.code.isEmpty() && k.code == code) {
            return k;
        }
    }
    return billKind(BillKindId::Other);
}

const BillKind& billKind(BillKindId id) {
    return kKinds[std::size_t(id)];
}

QString billKindCode(BillKindId id) {
    return billKind(id).code.toString();
}

}  // namespace dulo::client
