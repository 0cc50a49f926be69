#include "client/bills/w_public_bill.h"

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/bills/bill_kinds.h"
#include "client/bills/numbering.h"
#include "client/bills/posting.h"
#include "client/billtables/bill_life.h"
#include "client/codes/self_saving_grid.h"
#include "client/codes/w_mtrl_choose.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/expression.h"

namespace dulo::client {

namespace {

constexpr int kBlankLines = 20;
const QString kNotice = QStringLiteral("提示");
const QString kLinesNotSaved = QStringLiteral("无法保存修改的数据");
const QString kNotReleased = QStringLiteral("在更新单据活动标志时,产生错误");
const QString kNotVoided = QStringLiteral("在作废单据时,产生错误,单据未作废");

// A caption as the text of a modify request: quotes and tildes inside stay text.
QString quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('~'), QStringLiteral("~~"));
    out.replace(QLatin1Char('\''), QStringLiteral("~'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

void setHeadings(view::DataStore& dw) {
    const Application& a = app();
    dw.modify(QStringLiteral("mtrl_fj2_t.text=") + quoted(a.gc_mtrl_fj2));
    dw.modify(QStringLiteral("bd_fj1_t.text=") + quoted(a.gc_bd_fj1));
    dw.modify(QStringLiteral("bd_fj2_t.text=") + quoted(a.gc_bd_fj2));
}

QString nonNull(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

// A failure told with the database's reason under it.
void tellFailure(const QString& text) {
    const QString reason = app().sqlca.sqlErrText();
    ui::messageBox(kNotice, reason.isEmpty() ? text : text + QLatin1Char('\n') + reason);
}

}  // namespace

w_public_bill::w_public_bill()
    : Window({.kind = ui::WindowKind::Sheet,
              .title = QStringLiteral("货品入库单"),
              .width = 2981,
              .height = 1620,
              .centered = true,
              .minBox = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    dw_3.hide();
    // The grid and the hint lie on the header form's area, in front of it.
    dw_2.bringToTop();
    st_1.bringToTop();
    st_1.setTextColor(QColor(0, 0, 255));
    st_1.setBackgroundColor(QColor(192, 220, 192));

    dw_1.itemChanged = ui::handler(this, &w_public_bill::dw_1_itemchanged);
    quietGridErrors(dw_1);
    connect(&dw_1, &ui::DataWindow::loseFocus, this, &w_public_bill::dw_1_losefocus);

    dw_2.itemChanged = ui::handler(this, &w_public_bill::dw_2_itemchanged);
    quietGridErrors(dw_2);
    connect(&dw_2, &ui::DataWindow::doubleclicked, this, &w_public_bill::dw_2_doubleclicked);

    connect(&cb_del, &ui::Button::clicked, this, &w_public_bill::cb_del_clicked);
    connect(&cb_help, &ui::Button::clicked, this, &w_public_bill::cb_help_clicked);
    connect(&cb_save, &ui::Button::clicked, this, &w_public_bill::cb_save_clicked);
    connect(&cb_fgz, &ui::Button::clicked, this, &w_public_bill::cb_fgz_clicked);
    connect(&cb_print, &ui::Button::clicked, this, &w_public_bill::cb_print_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_public_bill::cb_exit_clicked);
}

bool w_public_bill::wf_view_mode() const {
    return lparm.endsWith(QLatin1Char('q'));
}

bool w_public_bill::wf_new_mode() const {
    return !wf_view_mode() && lparm.size() == 2;
}

bool w_public_bill::wf_edit_mode() const {
    return !wf_view_mode() && lparm.size() == 12;
}

void w_public_bill::open() {
    Application& a = app();
    db::Transaction& sqlca = a.sqlca;
    lparm = ui::message().stringParm;

    // The layout the last bill window left; none (or one that does not fit) keeps the design.
    QString style;
    if (sqlca.selectInto(QStringLiteral("SELECT bill_mng_style FROM system_status WHERE id = 1"),
                         {}, {&style}) == 0 &&
        !style.isNull()) {
        (void)dw_2->create(style);
    }
    setHeadings(dw_2.store());
    setHeadings(dw_3.store());

    QDateTime workDate;
    if (sqlca.selectInto(QStringLiteral("SELECT work_date FROM system_status WHERE id = 1"), {},
                         {&workDate}) == 0 &&
        workDate.isValid()) {
        a.gc_wk_date = workDate.date();
    }

    curr_bill_type = lparm.left(2);
    curr_btname = QStringLiteral("");
    curr_bino = QStringLiteral("");
    QString name;
    QString next;
    if (sqlca.selectInto(
            QStringLiteral("SELECT bt_name, bt_next_bino FROM bill_type WHERE bt_id = ?"),
            {curr_bill_type}, {&name, &next}) == 0) {
        curr_btname = nonNull(name);
        curr_bino = nonNull(next);
    }
    setTitle(wf_view_mode() ? QStringLiteral("查询") + curr_btname : curr_btname);

    if (wf_view_mode()) {
        curr_bino = lparm.mid(2, 10);
        cb_del.setEnabled(false);
        cb_save.setEnabled(false);
        QDate billDate;
        sqlca.selectInto(QStringLiteral("SELECT bi_date FROM curr_bill WHERE bi_no = ?"),
                         {curr_bino}, {&billDate});
        // Reverse posting only for bills dated on or after the work date.
        if (billDate.isValid() && a.gc_wk_date.isValid() && billDate < a.gc_wk_date) {
            cb_fgz.setEnabled(false);
        }
        dw_1.setEnabled(false);
    } else {
        cb_fgz.hide();
    }

    dw_1->setTransObject(sqlca);
    dw_2->setTransObject(sqlca);
    dw_2->setSort(QStringLiteral("bd_item A"));
    dw_2->sort();
    wf_label_header();

    if (wf_new_mode()) {
        if (!wf_new_bill()) {
            ui::messageBox(kNotice, QStringLiteral("在更新单据头时,产生错误"));
            ui::close(this);
            return;
        }
    } else if (wf_edit_mode()) {
        curr_bino = lparm.mid(2, 10);
        // Taken only while it is still pending: a bill open in another window or client stays
        // that window's.
        if (takeBill(sqlca, curr_bino) < 0) {
            ui::messageBox(kNotice, QStringLiteral("在更新单据头时,产生错误"));
            ui::close(this);
            return;
        }
        if (sqlca.sqlNRows() != 1) {
            ui::messageBox(kNotice, QStringLiteral("此单据已被打开或已不存在,无法编辑"));
            ui::close(this);
            return;
        }
        ib_own_bill = true;
    }

    wf_read_bill();
    st_1.bringToTop();
    // A price that takes no input is no stop of the cursor either (the unit is one: its cell is
    // switched by the double-click's key).
    dw_2->modify(billKind(curr_bill_type).cost
                     ? QStringLiteral("bd_uprice.edit.displayonly=no")
                     : QStringLiteral("bd_uprice.edit.displayonly=yes bd_uprice.tabsequence=0"));
}

void w_public_bill::wf_label_header() {
    view::DataStore& dw = dw_1.store();
    const BillKind& kind = billKind(curr_bill_type);
    if (!kind.deptLabel.isEmpty()) {
        dw.modify(QStringLiteral("bi_dept_t.text=") + quoted(kind.deptLabel.toString()));
    }
    if (!kind.storeLabel.isEmpty()) {
        dw.modify(QStringLiteral("sc_id_t.text=") + quoted(kind.storeLabel.toString()));
    }
    if (!kind.department) {
        dw.modify(
            QStringLiteral("bi_dept.visible=0 bi_handle.visible=0 bi_master.visible=0 "
                           "bi_dept_t.visible=0 bi_handle_t.visible=0 "
                           "bi_master_t.visible=0"));
    } else if (kind.betweenStores()) {
        dw.modify(QStringLiteral("bi_handle_t.text='库管员' bi_master_t.text='仓库主管'"));
        // The issuing store is picked from the store list, as the receiving store is: a typed
        // name would be no store.
        view::ViewDefinition def = dw.definition();
        view::ViewObject* dept = def.object(QStringLiteral("bi_dept"));
        const view::ViewObject* store = def.columnObject(QStringLiteral("sc_id"));
        if (dept && store) {
            dept->edit.view = store->edit.view;
            dept->edit.displayColumn = store->edit.displayColumn;
            dept->edit.dataColumn = store->edit.dataColumn;
            dept->edit.allowEdit = false;
            dw.setDefinition(def);  // only a lookup changed: nothing to refuse
        }
    }
}

bool w_public_bill::wf_new_bill() {
    Application& a = app();
    const TakenNumber taken = takeNextBino(a.sqlca, curr_bill_type, a.gc_wk_date);
    curr_bino = taken.bino;
    ib_own_bill = false;
    if (!taken.next) {
        return false;  // the number was not taken: no header is written under it
    }
    view::DataStore& dw = dw_1.store();
    dw.reset();
    const int row = dw.insertRow(0);
    dw.setItem(row, QStringLiteral("bi_date"), a.gc_wk_date);
    dw.setItem(row, QStringLiteral("bi_no"), curr_bino);
    dw.setItem(row, QStringLiteral("bt_id"), curr_bill_type);
    dw.setItem(row, QStringLiteral("bi_operator"), a.gc_current_user);
    dw.setItem(row, QStringLiteral("bi_status"), int(BillState::Open));
    if (dw.update() != 1) {
        return false;
    }
    ib_own_bill = true;
    return true;
}

void w_public_bill::wf_read_bill() {
    dw_2->retrieve({curr_bino});
    dw_1->retrieve({curr_bino});
    wf_fill_blank_lines();
}

void w_public_bill::wf_fill_blank_lines() {
    view::DataStore& dw = dw_2.store();
    const int n = dw.rowCount();
    for (int i = 1; i <= kBlankLines; ++i) {
        const int row = dw.insertRow(0);
        dw.setItem(row, QStringLiteral("bi_no"), curr_bino);
        dw.setItem(row, QStringLiteral("bd_item"), n + i);
        dw.setItem(row, QStringLiteral("bd_uprice"), 0);
        dw.setItem(row, QStringLiteral("bd_qntty"), 0);
    }
}

void w_public_bill::wf_remove_blank_lines() {
    view::DataStore& dw = dw_2.store();
    dw.setFilter(QStringLiteral("isnull(mtrl_id)"));
    dw.filter();
    for (int m = dw.rowCount(); m > 0; --m) {
        dw.deleteRow(1);
    }
    dw.setFilter(QString());
    dw.filter();
}

int w_public_bill::wf_save_lines() {
    view::DataStore& dw = dw_2.store();
    dw_2.setRedraw(false);
    wf_remove_blank_lines();
    for (int i = 1; i <= dw.rowCount(); ++i) {
        dw.setItem(i, QStringLiteral("bd_item"), i);
    }
    // The lines are saved by their numbers: under another bill's header they would go into it.
    if (wf_save_held(dw_2, kLinesNotSaved) != 1) {
        dw_2.setRedraw(true);
        return -1;
    }
    dw.retrieve({curr_bino});
    wf_fill_blank_lines();
    dw_2.setRedraw(true);
    return 1;
}

int w_public_bill::wf_save_held(ui::DataWindow& dw, const QString& failure) {
    // No box is shown before the transaction has ended (the views' database errors are quiet),
    // so that none holds the database from the other clients while it waits for the operator.
    bool tried = false;
    bool written = false;
    const std::optional<HeldBill> where =
        writeHeldBill(app().sqlca, wf_held_header(), [&dw, &tried, &written] {
            tried = true;
            written = dw->update() == 1;
            return written ? 0 : -1;
        });
    if (where == HeldBill::Held) {
        return 1;
    }
    if (where) {
        ib_own_bill = false;
        wf_tell_lost(*where);
        if (!ib_closing) {
            ui::close(this);
        }
        return -1;
    }
    if (!tried) {
        tellFailure(failure);  // the check failed
        return -1;
    }
    if (written) {
        // The commit failed: the view, which counts its rows as saved, is read again as stored.
        tellFailure(failure);
        dw->retrieve({curr_bino});
        if (&dw == &dw_2) {
            wf_fill_blank_lines();
        }
        return -1;
    }
    ui::messageBox(kNotice, failure);
    return -1;
}

int w_public_bill::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    if (ib_closed) {
        return ui::itemchanged::SetByHandler;  // the bill is handed back
    }
    db::Transaction& sqlca = app().sqlca;
    view::DataStore& dw = dw_1.store();
    if (column == QLatin1String("bi_dept")) {
        if (billKind(curr_bill_type).betweenStores()) {
            // The list hands over the issuing store's code; the header keeps its name too.
            QString name = QStringLiteral("");
            if (sqlca.selectInto(QStringLiteral("SELECT sc_name FROM store_coding WHERE sc_id = ?"),
                                 {data}, {&name}) < 0) {
                ui::messageBox(kNotice, QStringLiteral("可能由于仓库名称重名引发错误,输入无效"));
                return ui::itemchanged::SetByHandler;
            }
            dw.setItem(row, QStringLiteral("bi_dept"), nonNull(name));
            dw.setItem(row, QStringLiteral("sc_deptid"), data);
        } else {
            dw.setItem(row, QStringLiteral("bi_dept"), data);
            dw.setItem(row, QStringLiteral("sc_deptid"), QStringLiteral(""));
        }
    } else {
        dw.setItem(row, column, data);
    }
    // The header is saved by its number: another bill's would take the change.
    wf_save_header();
    return ui::itemchanged::SetByHandler;
}

void w_public_bill::wf_save_header() {
    static_cast<void>(wf_save_held(dw_1, posting_text::kHeaderInfo));
}

void w_public_bill::dw_1_losefocus() {
    if (ib_closed || wf_view_mode()) {
        return;
    }
    // Accepting a value still being typed saves it through the change handler first.
    dw_1.acceptText();
    if (ib_closed || dw_1->modifiedCount() == 0) {
        return;  // the change handler found the bill gone, or there is nothing left to save
    }
    wf_save_header();
}

void w_public_bill::wf_tell_lost(HeldBill where) {
    ui::messageBox(kNotice,
                   where == HeldBill::Released ? posting_text::kReleased : posting_text::kGone);
}

int w_public_bill::dw_2_itemchanged(int row, const QString& column, const QString& data) {
    if (wf_view_mode() || ib_closed) {
        return ui::itemchanged::SetByHandler;
    }
    db::Transaction& sqlca = app().sqlca;
    view::DataStore& dw = dw_2.store();
    if (column == QLatin1String("mtrl_id")) {
        // An emptied cell comes as no value: the line loses its goods and the save drops it.
        const QVariant code = data.isEmpty() ? QVariant() : QVariant(data);
        if (!code.isNull()) {
            QString units;
            if (sqlca.selectInto(QStringLiteral("SELECT mtrl_units FROM mtrl_coding "
                                                "WHERE mtrl_id = ?"),
                                 {data}, {&units}) != 0 ||
                units.isEmpty()) {
                ui::messageBox(kNotice,
                               QStringLiteral("此相关商品没有设置计量单位或找不到此商品,输入无效"));
                return ui::itemchanged::SetByHandler;
            }
            dw.setItem(row, QStringLiteral("bd_units"), units);
        }
        dw.setItem(row, QStringLiteral("mtrl_id"), code);
        dw.setItem(row, QStringLiteral("bd_qntty"), 1);
        dw.setItem(row, QStringLiteral("bd_uprice"), 0);
        // The default price: the base-unit price of the goods' last goods-received line.
        QVariant price;
        if (!code.isNull() &&
            sqlca.selectInto(QStringLiteral("SELECT sprice1 FROM mtrl_price WHERE mtrl_id = ?"),
                             {data}, {&price}) == 0) {
            dw.setItem(row, QStringLiteral("bd_uprice"), price);
        }
    } else if (column == QLatin1String("bd_qntty") || column == QLatin1String("bd_uprice")) {
        QVariant value;
        if (dw.textToValue(dw.columnNumber(column), data, &value)) {
            // An amount posting could never book is refused now, in posting's words.
            PostingLine line{dw.getItemString(row, QStringLiteral("mtrl_id")),
                             dw.getItem(row, QStringLiteral("bd_units")),
                             dw.getItem(row, QStringLiteral("bd_qntty")),
                             dw.getItem(row, QStringLiteral("bd_uprice")),
                             dw.getItem(row, QStringLiteral("mtrl_units")),
                             dw.getItem(row, QStringLiteral("mtrl_unitsf")),
                             dw.getItem(row, QStringLiteral("mtrl_convdig"))};
            (column == QLatin1String("bd_qntty") ? line.bd_qntty : line.bd_uprice) = value;
            const int item = dw.getItem(row, QStringLiteral("bd_item")).toInt();
            if (!line.mtrl_id.isNull()) {
                if (const auto refusal = tooLargeRefusal(curr_bill_type, line, item)) {
                    ui::messageBox(refusal->title, refusal->text);
                    return ui::itemchanged::SetByHandler;
                }
            }
            dw.setItem(row, column, value);
        }
    } else if (column == QLatin1String("bd_units") || column == QLatin1String("bd_fj1") ||
               column == QLatin1String("bd_fj2")) {
        dw.setItem(row, column, data);
    }
    if (wf_save_lines() != 1) {
        return ui::itemchanged::SetByHandler;
    }
    if (column == QLatin1String("bd_qntty")) {
        dw_2.setColumn(QStringLiteral("bd_uprice"));
    } else if (column == QLatin1String("bd_uprice")) {
        dw_2.setColumn(QStringLiteral("mtrl_name"));
    }
    dw_2.setRow(row);
    return ui::itemchanged::SetByHandler;
}

void w_public_bill::dw_2_doubleclicked(int row, const QString& objectName,
                                       const QString& objectType) {
    if (wf_view_mode() || objectType != QLatin1String("column") || row <= 0) {
        return;
    }
    view::DataStore& dw = dw_2.store();
    if (objectName == QLatin1String("mtrl_id")) {
        ui::open<w_mtrl_choose>();
        const QString answer = ui::message().stringParm;
        if (answer.isNull() || answer.trimmed().isEmpty()) {
            return;
        }
        dw_2_itemchanged(row, QStringLiteral("mtrl_id"), answer);
        return;
    }
    if (objectName != QLatin1String("bd_units")) {
        return;
    }
    const QString units = dw.getItemString(row, QStringLiteral("bd_units"));
    if (units.isNull()) {
        return;  // a blank line
    }
    const std::optional<double> price = dw.getItemNumber(row, QStringLiteral("bd_uprice"));
    const std::optional<double> quantity = dw.getItemNumber(row, QStringLiteral("bd_qntty"));
    const QString baseUnit = dw.getItemString(row, QStringLiteral("mtrl_units"));
    const QString extraUnit = dw.getItemString(row, QStringLiteral("mtrl_unitsf"));
    const std::optional<double> factor = dw.getItemNumber(row, QStringLiteral("mtrl_convdig"));
    if (!factor || *factor == 0 || extraUnit.isNull()) {
        ui::messageBox(kNotice, QStringLiteral("此商品没有附加单位或合适的单位当量,无法转换单位"));
        return;
    }
    const bool toExtra = units == baseUnit;
    const auto convert = [&](const std::optional<double>& v, bool multiply) -> QVariant {
        if (!v) {
            return {};
        }
        return view::roundHalfAway(multiply ? *v * *factor : *v / *factor, 3);
    };
    dw.setItem(row, QStringLiteral("bd_uprice"), convert(price, toExtra));
    dw.setItem(row, QStringLiteral("bd_qntty"), convert(quantity, !toExtra));
    dw_2_itemchanged(row, QStringLiteral("bd_units"), toExtra ? extraUnit : baseUnit);
}

void w_public_bill::cb_del_clicked() {
    if (ib_own_bill) {
        const std::optional<HeldBill> where = voidHeldBill(app().sqlca, wf_held_header());
        if (!where) {
            tellFailure(kNotVoided);
            return;
        }
        if (*where != HeldBill::Held) {
            // Another client's bill stands under the number, or none, or the bill is pending
            // again: nothing is voided.
            ib_own_bill = false;
            wf_tell_lost(*where);
        }
    }
    ib_voided = ib_own_bill;
    ui::close(this);
}

void w_public_bill::cb_help_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题08"));
}

void w_public_bill::cb_exit_clicked() {
    ui::close(this);
}

int w_public_bill::closequery() {
    ib_closing = true;
    if (!wf_view_mode()) {
        // A value still being typed is taken as Tab takes it, before the bill is handed back. A
        // bill found lost meanwhile is told, and the window closes all the same.
        dw_1.acceptText();
        dw_2.acceptText();
    }
    wf_closing_steps();
    ib_closed = true;
    return 0;
}

void w_public_bill::wf_closing_steps() {
    db::Transaction& sqlca = app().sqlca;
    if (sqlca.execute(QStringLiteral("UPDATE system_status SET bill_mng_style = ? WHERE id = 1"),
                      {dw_2->describe(QStringLiteral("DataWindow.Syntax"))}) < 0) {
        ui::messageBox(QStringLiteral(""), sqlca.sqlErrText());
    }
    const BillHeader held = wf_held_header();
    if (wf_view_mode()) {
        // A reversed bill's copy went with it, in the reversal's own transaction.
        if (ib_reversed) {
            return;
        }
        // Only the bill this window shows: after a reset another client's bill can stand under
        // the number.
        if (!closeViewing(sqlca, held)) {
            tellFailure(kNotReleased);
        }
        return;
    }
    if (!ib_own_bill) {
        return;  // the header under this number is another window's or client's, or none
    }
    // A voided bill is gone by the window's own hand: its number may still be given back.
    if (!ib_voided) {
        const std::optional<HeldBill> where = heldBill(sqlca, held);
        if (!where) {
            tellFailure(kNotReleased);
            return;
        }
        if (*where != HeldBill::Held) {
            return;  // another client's now, or handed back already: left as it stands
        }
    }
    // A count that cannot be taken counts as lines: the bill is kept, never given back.
    qint64 lines = 1;
    if (sqlca.selectInto(QStringLiteral("SELECT count(*) FROM curr_bill_detail "
                                        "WHERE bi_no = ? AND mtrl_id IS NOT NULL"),
                         {curr_bino}, {&lines}) != 0) {
        lines = 1;
    }
    if (wf_new_mode() && lines == 0) {
        QString next = QStringLiteral("");
        sqlca.selectInto(QStringLiteral("SELECT bt_next_bino FROM bill_type WHERE bt_id = ?"),
                         {curr_bill_type}, {&next});
        if (binoValue(next) - binoValue(curr_bino) == 1 &&
            giveBackNumber(sqlca, curr_bill_type, next, held, ib_voided)) {
            return;
        }
    }
    if (!ib_voided && !releaseHeldBill(sqlca, held)) {
        tellFailure(kNotReleased);
    }
}

}  // namespace dulo::client
