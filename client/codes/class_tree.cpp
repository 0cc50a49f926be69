/*
 * Builds the goods class tree: the three pictures go in first so that their positions match
 * ClassPicture, then each row of the class list becomes one node, classes under the given root and
 * other rows under the latest class.
 */
#include "client/codes/class_tree.h"

#include "runtime/ui/treeview.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

void addClassPictures(ui::TreeView& tv) {
    tv.addPicture(QStringLiteral("Custom039!"));
    tv.addPicture(QStringLiteral("Custom088!"));
    tv.addPicture(QStringLiteral("Library!"));
}

QList<long> placeClasses(ui::TreeView& tv, const view::DataStore& classes, long root,
                         bool emptyOrderJoins) {
    QList<long> handles;
    const int n = classes.rowCount();
    long lastClass = 0;
    for (int r = 1; r <= n; ++r) {
        const QString name = classes.getItemString(r, QStringLiteral("mc_name"));
        const QVariant id = classes.getItem(r, QStringLiteral("mc_id"));
        if (classes.getItemLong(r, QStringLiteral("mc_level")) == 2) {
            bool groupGoesOn = false;
            // The last row has no next row to compare with, so a class in the last row never shows
            // an expand button.
            if (r < n) {
                const auto order = classes.getItemLong(r, QStringLiteral("mc_order"));
                const auto next = classes.getItemLong(r + 1, QStringLiteral("mc_order"));
                // For example, orders 5 then 5 show a button; 5 then 6 show none.
                groupGoesOn = order && next ? *order == *next : emptyOrderJoins;
            }
            // This handle is kept as lastClass, the parent of the non-class rows that follow.
            lastClass = tv.insertItemLast(root, {name, id, kClassPicture, 0, groupGoesOn});
            handles << lastClass;
        } else {
            handles << tv.insertItemLast(lastClass, {name, id, kSubClassPicture, 0, false});
        }
    }
    return handles;
}

}  // namespace dulo::client
