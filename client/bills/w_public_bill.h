#pragma once
// The bill window: one sheet for the eight bill kinds. The opening parameter chooses the mode:
// the kind code alone starts a new bill, kind code + number opens a pending bill for editing,
// kind code + number + "q" shows a posted bill that the bill query copied back. The header form
// and the line grid save themselves at every accepted change; closing hands the bill back
// (given back, pending, or the viewed copy dropped).

#include "client/billtables/bill_life.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_public_bill : public ui::Window {
    Q_OBJECT
  public:
    w_public_bill();

    // Controls in creation order.
    ui::Button cb_del{this, {1230, 1404, 325, 92}, QStringLiteral("单据作废"), 70};
    ui::Button cb_fgz{this, {334, 1404, 361, 92}, QStringLiteral("单据反过账"), 60};
    ui::Button cb_help{this, {873, 1404, 325, 92}, QStringLiteral("帮助"), 60};
    ui::DataWindow dw_3{this, {2318, 528, 329, 136}, QStringLiteral("dw_prt_curr_bill"), 30};
    ui::Button cb_print{this, {1943, 1404, 325, 92}, QStringLiteral("单据打印"), 50};
    ui::Button cb_save{this, {1586, 1404, 325, 92}, QStringLiteral("单据过账"), 30};
    ui::Button cb_exit{this, {2299, 1404, 325, 88}, QStringLiteral("关闭窗口"), 10};
    ui::DataWindow dw_2{this, {78, 368, 2816, 932}, QStringLiteral("dw_curr_bill_detail"), 50};
    ui::DataWindow dw_1{this, {32, 28, 2903, 1348}, QStringLiteral("dw_curr_bill"), 10};
    ui::StaticText st_1{this,
                        {78, 1312, 1559, 52},
                        QStringLiteral("用鼠标左键点按明细栏的标题边界并拖动可改变列显示宽度")};

    // The opening parameter, the kind code and name, and the number of the bill shown.
    QString lparm;
    QString curr_bill_type;
    QString curr_btname;
    QString curr_bino;

    // Modes, derived from `lparm` by the same tests everywhere, in this order: view when it
    // ends in "q", new when it is the kind code alone, edit when it is kind code + number.
    [[nodiscard]] bool wf_view_mode() const;
    [[nodiscard]] bool wf_new_mode() const;
    [[nodiscard]] bool wf_edit_mode() const;

    // Whether the header under `curr_bino` is this window's: it wrote it or took it from the
    // pending bills. Closing and voiding touch no header another window or client holds.
    [[nodiscard]] bool wf_owns_bill() const { return ib_own_bill; }
    // The window's bill as it holds it: the header as it wrote or read it last (a viewed bill's
    // as copied back). Once the numbering starts again another client's bill can stand under
    // the same number.
    [[nodiscard]] BillHeader wf_held_header();

    // Blank-line removal: drops the grid's rows without a goods code (never saved, so nothing
    // goes to the database).
    void wf_remove_blank_lines();
    // Blank-line fill: 20 rows of `curr_bino` at the end, numbered on from the row count.
    void wf_fill_blank_lines();

    // A new bill of the window's kind: takes the kind's next number as `curr_bino`, writes the
    // header (status 1) and keeps it as the window's. False after a failed numbering or save.
    [[nodiscard]] bool wf_new_bill();
    // Reads the bill `curr_bino` into the grid and the form and appends the blank lines.
    void wf_read_bill();

    // The steps that run whenever the window closes: stores the grid layout and hands the bill
    // back. Run by closequery; posting and the other windows close through ui::close.
    void wf_closing_steps();

  protected:
    void open() override;
    int closequery() override;

  private:
    // Labels, hidden fields and the transfer's store list of the header, by kind.
    void wf_label_header();
    [[nodiscard]] int wf_save_lines();
    // Saves the header, only while the window still holds its bill.
    void wf_save_header();
    // Saves the view `dw` in one transaction with the check that the header under the number
    // is still the one the window holds, open, so that nothing another client does comes
    // between the check and the write. 1 when the save is kept. When the bill is no longer the
    // window's (another client posted or voided it, put another one under its number, or
    // handed it back to the pending bills), nothing is written, the operator is told as posting
    // tells it and the window closes, leaving whatever now stands under the number as it is.
    // Any other failure tells `failure` (with the database's reason) and writes nothing.
    [[nodiscard]] int wf_save_held(ui::DataWindow& dw, const QString& failure);
    // Tells the operator that the window's bill is no longer its own (`where`), and that the
    // window closes.
    void wf_tell_lost(HeldBill where);

    int dw_1_itemchanged(int row, const QString& column, const QString& data);
    void dw_1_losefocus();
    int dw_2_itemchanged(int row, const QString& column, const QString& data);
    void dw_2_doubleclicked(int row, const QString& objectName, const QString& objectType);
    void cb_del_clicked();
    void cb_help_clicked();
    void cb_save_clicked();
    void cb_fgz_clicked();
    void cb_print_clicked();
    void cb_exit_clicked();

    bool ib_own_bill = false;
    bool ib_voided = false;    // the window dropped its own bill
    bool ib_reversed = false;  // the window reversed the posted bill it showed
    bool ib_closing = false;   // the window is closing: a bill found lost closes it no more
    bool ib_closed = false;    // the closing steps have run: nothing more is written
};

}  // namespace dulo::client
