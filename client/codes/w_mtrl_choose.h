#pragma once
// The goods picker: every goods code hung under its class in a tree. A double-click on a goods
// node closes the window with that goods code as its answer; any other close answers nothing,
// and callers treat an empty or blank answer as nothing chosen.

#include "runtime/ui/datawindow.h"
#include "runtime/ui/treeview.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_mtrl_choose : public ui::Window {
    Q_OBJECT
  public:
    w_mtrl_choose();

    ui::TreeView tv_1{this, {69, 68, 1435, 1208}, 10};
    ui::DataWindow dw_1{this, {69, 68, 274, 132}, QStringLiteral("dw_get_class")};

    // The node the operator selected last, and its handle.
    ui::TreeViewItem curr_tv_item;
    long curr_tv_item_handle = 0;
    // 1 while open builds the tree.
    int open_flag = 0;

  protected:
    void open() override;

  private:
    void tv_1_selectionchanged(long oldHandle, long newHandle);
    void tv_1_doubleclicked(long handle);
    // Keeps one branch open: the selected node's, the one open before collapses.
    void wf_single_expand(long handle);
};

}  // namespace dulo::client
