/*
 * Registers the three code windows with the catalog, each under its own class name, so that they
 * can be opened by that name.
 */
#include "client/codes/codes_windows.h"

#include "client/app/window_catalog.h"
#include "client/codes/w_emp_mng.h"
#include "client/codes/w_mtrl_mng.h"
#include "client/codes/w_stcode_mng.h"

namespace dulo::client {

void registerCodesWindows(WindowCatalog& catalog) {
    catalog.addWindow<w_emp_mng>(QStringLiteral("w_emp_mng"));
    catalog.addWindow<w_stcode_mng>(QStringLiteral("w_stcode_mng"));
    catalog.addWindow<w_mtrl_mng>(QStringLiteral("w_mtrl_mng"));
}

}  // namespace dulo::client
