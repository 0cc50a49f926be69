#pragma once
// The work date correction: proposes the latest current bill's date (else the latest posted
// bill's, else today) and replaces the running client's work date with what is confirmed.

#include <QDate>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_set_work_date : public ui::Window {
    Q_OBJECT
  public:
    w_set_work_date();

    ui::EditMask em_1{this,
                      {160, 180, 700, 100},
                      ui::EditMask::MaskType::Date,
                      QStringLiteral("yyyy年mm月dd日"),
                      1};
    ui::StaticText st_title{this, {160, 60, 800, 80}};
    ui::Button cb_ok{this, {350, 340, 320, 100}, QString(), 2};

    QDate max_date1;
    QDate max_date2;

  protected:
    void open() override;

  private:
    void cb_ok_clicked();
};

}  // namespace dulo::client
