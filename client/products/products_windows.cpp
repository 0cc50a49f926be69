/*
 * Registers both product windows in the catalog under their own class names, the names the main
 * menu opens them by.
 */
#include "client/products/products_windows.h"

#include "client/app/window_catalog.h"
#include "client/products/w_prd_list.h"
#include "client/products/w_prd_mtrl_cmpt.h"

namespace dulo::client {

void registerProductWindows(WindowCatalog& catalog) {
    catalog.addWindow<w_prd_list>(QStringLiteral("w_prd_list"));
    catalog.addWindow<w_prd_mtrl_cmpt>(QStringLiteral("w_prd_mtrl_cmpt"));
}

}  // namespace dulo::client
