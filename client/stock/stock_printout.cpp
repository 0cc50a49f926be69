/*
 * Defines the two stock printout presets as function-local statics, each built once on its first
 * call and returned by reference from then on.
 */
#include "client/stock/stock_printout.h"

namespace dulo::client {

const StockPrintout& stockReport() {
    // The stock report hides the count columns and shows the cost columns and the store.
    static const StockPrintout p{
        QStringLiteral("库存报表"),
        {"cmp_sl", "cmp_sl_t", "cmp_sl_xj", "cmp_ce", "cmp_ce_t", "cmp_ce_xj", "sc_name",
         "sc_name_t", "sc_name_xj"},
        {"bprice", "bprice_t", "bprice_xj", "cmp_cbje", "cmp_cbje_t", "cmp_cbje_xj", "cmp_cbje_hj",
         "sc_name", "sc_name_t", "sc_name_xj"}};
    return p;
}

const StockPrintout& countSheet() {
    // Swaps the stock report's two lists: what one preset hides, the other shows.
    static const StockPrintout p{
        QStringLiteral("库存盘点表"),
        {"bprice", "bprice_t", "bprice_xj", "cmp_cbje", "cmp_cbje_t", "cmp_cbje_xj", "cmp_cbje_hj",
         "sc_name", "sc_name_t", "sc_name_xj"},
        {"cmp_sl", "cmp_sl_t", "cmp_sl_xj", "cmp_ce", "cmp_ce_t", "cmp_ce_xj", "sc_name",
         "sc_name_t", "sc_name_xj"}};
    return p;
}

}  // namespace dulo::client
