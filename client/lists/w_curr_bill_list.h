#pragma once
// The pending bill list: the logged-in operator's bills not yet posted (status 0). A heading
// double-click re-reads and sorts on that column, highest first; a double-click on a bill closes
// an open bill window, opens the bill for editing and closes the list.

#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_curr_bill_list : public ui::Window {
    Q_OBJECT
  public:
    w_curr_bill_list();

    ui::DataWindow dw_1{this, {32, 28, 2903, 1004}, QStringLiteral("dw_curr_bill_list"), 10};

  protected:
    void open() override;

  private:
    void dw_1_doubleclicked(int row, const QString& objectName, const QString& objectType);
};

}  // namespace dulo::client
