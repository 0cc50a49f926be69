#pragma once
// The goods classes as tree nodes, shared by the goods window and the goods picker: classes
// (level 2) under the root in list order, every other row under the class read last before it
// (at the top level while there is none).

#include <QList>

namespace dulo::view {
class DataStore;
}
namespace dulo::ui {
class TreeView;
}

namespace dulo::client {

// Pictures by position in the tree's picture list.
enum ClassPicture { kClassPicture = 1, kSubClassPicture = 2, kRootPicture = 3 };

// Adds the class, sub-class and root pictures, in that order.
void addClassPictures(ui::TreeView& tv);

// Places the rows of `classes` (the view dw_get_class) and answers the handle of each row's
// node. A class shows an expand button while the next row has its group number; where either
// group number is empty, `emptyOrderJoins` decides.
QList<long> placeClasses(ui::TreeView& tv, const view::DataStore& classes, long root,
                         bool emptyOrderJoins);

}  // namespace dulo::client
