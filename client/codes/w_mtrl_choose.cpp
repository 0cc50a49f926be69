/*
 * Builds the goods picker. The class rows come from dw_1, which is kept hidden and disabled, and
 * are placed as tree nodes. Each classified goods row, from a store read only for this build, then
 * hangs under its class node as a leaf with picture kGoodsPicture and its code as data. open_flag
 * mutes the selection handler while the tree is built. Selecting a node records it and keeps only
 * its branch open; a double-click closes the window with the recorded node's code when that node
 * is a goods leaf.
 */
#include "client/codes/w_mtrl_choose.h"

#include "client/app/application.h"
#include "client/codes/class_tree.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

namespace {

// The picture index that marks a goods leaf; the double-click tests it to tell goods from classes.
constexpr int kGoodsPicture = 4;

// code/name, then each extra field the goods list shows and the goods has.
QString goodsLabel(const view::DataStore& goods, int row) {
    // With code A01, name Bolt and a visible mtrl_fj1 of M6, the label is A01/Bolt/M6. Hidden or
    // empty fields are left out.
    QString label = goods.getItemString(row, QStringLiteral("mtrl_id")) + QLatin1Char('/') +
                    goods.getItemString(row, QStringLiteral("mtrl_name"));
    for (const char* field : {"mtrl_fj1", "mtrl_fj2", "mtrl_fj3"}) {
        const QString column = QLatin1String(field);
        const view::ViewObject* shown = goods.definition().columnObject(column);
        const QString value = goods.getItemString(row, column);
        if (shown && shown->visible && !value.isEmpty()) {
            label += QLatin1Char('/') + value;
        }
    }
    return label;
}

}  // namespace

w_mtrl_choose::w_mtrl_choose()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("货品选择"),
              .width = 1605,
              .height = 1424,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_1.hide();
    dw_1.setEnabled(false);
    tv_1.setFontSettings({QStringLiteral("宋体"), 10});
    addClassPictures(tv_1);
    tv_1.addPicture(QStringLiteral("Custom038!"));
    connect(&tv_1, &ui::TreeView::selectionchanged, this, &w_mtrl_choose::tv_1_selectionchanged);
    connect(&tv_1, &ui::TreeView::doubleclicked, this, &w_mtrl_choose::tv_1_doubleclicked);
}

void w_mtrl_choose::open() {
    open_flag = 1;
    // goods is local and lives only while the tree is built; the tree keeps just each label and
    // code.
    view::DataStore goods(QStringLiteral("dw_mtrl_grid_edit"));
    goods.setTransObject(app().sqlca);
    goods.setSort(QStringLiteral("mtrl_name A mtrl_fj1 A mtrl_fj2 A"));
    goods.retrieve();
    goods.setFilter(QString());
    goods.filter();

    tv_1.setRedraw(false);
    view::DataStore& classes = dw_1.store();
    classes.setTransObject(app().sqlca);
    classes.retrieve();
    tv_1.deleteAll();
    const long root =
        tv_1.insertItemLast(0, {QStringLiteral("全部货品"), qint64(0), kRootPicture, 0, true});
    tv_1.selectItem(root);
    tv_1.setRedraw(true);
    tv_1.setRedraw(false);

    // Each class row remembers its node's handle, where the goods find their parent.
    const int rows = classes.rowCount();
    // The loop indexes handles by row, so it takes one handle per class row, in row order.
    const QList<long> handles = placeClasses(tv_1, classes, root, true);
    for (int i = 1; i <= rows; ++i) {
        // The handle is kept as text in cmp_handle and read back with toLong when a goods row
        // looks for its parent.
        classes.setItem(i, QStringLiteral("cmp_handle"), QString::number(handles[i - 1]));
    }

    for (int j = 1; j <= goods.rowCount(); ++j) {
        const std::optional<qint64> mcid = goods.getItemLong(j, QStringLiteral("mtrl_mcid"));
        if (!mcid) {
            continue;  // unclassified goods cannot be picked here
        }
        // find searches rows 1 to rows for the class id. An answer of 0 or less means no class row
        // has it.
        const int classRow =
            classes.find(QStringLiteral("mc_id = ") + QString::number(*mcid), 1, rows);
        if (classRow <= 0) {
            continue;  // its class was deleted: no node, the rest still placed
        }
        const long parent = classes.getItemString(classRow, QStringLiteral("cmp_handle")).toLong();
        tv_1.insertItemLast(
            parent, {goodsLabel(goods, j), goods.getItemString(j, QStringLiteral("mtrl_id")),
                     kGoodsPicture, 0, false});
    }
    tv_1.expandItem(root);
    tv_1.setRedraw(true);
    open_flag = 0;
}

void w_mtrl_choose::tv_1_selectionchanged(long /*oldHandle*/, long newHandle) {
    // The root selected by open is ignored, so curr_tv_item is only set by the operator's own
    // selections.
    if (open_flag == 1) {
        return;
    }
    tv_1.getItem(newHandle, curr_tv_item);
    curr_tv_item_handle = newHandle;
    wf_single_expand(newHandle);
}

void w_mtrl_choose::wf_single_expand(long handle) {
    // Only the selected node's branch stays open.
    tv_1.collapseAll();
    // Walks up through the parents, expanding each node, until findItem answers a handle of 0 or
    // less past the root.
    for (long h = handle; h > 0; h = tv_1.findItem(ui::TreeNavigation::Parent, h)) {
        tv_1.expandItem(h);
    }
}

void w_mtrl_choose::tv_1_doubleclicked(long /*handle*/) {
    // The answer comes from the node selected last, not from the node under the pointer.
    if (curr_tv_item.pictureIndex == kGoodsPicture) {
        // The goods code kept as the node's data becomes the window's answer.
        ui::closeWithReturn(this, curr_tv_item.data.toString());
    }
}

}  // namespace dulo::client
