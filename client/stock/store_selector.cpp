/*
 * Shared by the stock windows. One helper fills a drop-down from a store-list data store. The
 * other two map a chosen store name to its sc_id and turn that code into a filter expression.
 */
#include "client/stock/store_selector.h"

#include "client/app/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/datastore.h"
#include "runtime/view/expression.h"

namespace dulo::client {

int fillStoreSelector(view::DataStore& stores, ui::DropDownListBox& selector,
                      const QString& first) {
    // Binds and retrieves on every call, so the list shows the database as it is at that moment.
    stores.setTransObject(app().sqlca);
    stores.retrieve();
    selector.reset();
    // A null first adds nothing, but an empty non-null string adds a blank item; a leading item
    // moves every store one position down against its row in the list.
    if (!first.isNull()) {
        selector.addItem(first);
    }
    const int n = stores.rowCount();
    for (int row = 1; row <= n; ++row) {
        selector.addItem(stores.getItemString(row, QStringLiteral("sc_name")));
    }
    // Item 1 is `first` when it is given, else the first store.
    selector.selectItem(1);
    return n;
}

QString storeCodeOf(const view::DataStore& stores, const QString& name) {
    // Searches every row from 1 on; find answers a row number, and nothing above 0 means no store
    // has that name.
    const int row =
        stores.find(QStringLiteral("sc_name=") + view::quoteLiteral(name), 1, stores.rowCount());
    return row > 0 ? stores.getItemString(row, QStringLiteral("sc_id")) : QStringLiteral("");
}

QString storeCondition(const QString& code) {
    return QStringLiteral("sc_id=") + view::quoteLiteral(code);
}

}  // namespace dulo::client
