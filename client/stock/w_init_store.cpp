/*
 * Runs the opening-stock window. open checks for the administrator, retrieves the stock lines,
 * fills the store selector from dw_2's list, and shows the first store's lines with blank rows.
 * Each accepted cell goes through dw_1_itemchanged, which checks goods codes against mtrl_coding,
 * writes the row, discards rows without a code and saves through wf_save. wf_save works under a
 * savepoint guarded by a count of bills; afterwards the grid is filtered, read again and given new
 * blanks. l_scid carries the shown store's code between these steps.
 */
#include "client/stock/w_init_store.h"

#include <algorithm>

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/codes/self_saving_grid.h"
#include "client/codes/w_mtrl_choose.h"
#include "client/stock/store_selector.h"
#include "runtime/ui/message.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

namespace {
constexpr int kBlankRows = 20;
const QString kNotice = QStringLiteral("提示");
const QString kPosted = QStringLiteral("已有单据过账,无法进行期初库存设置");
const QString kSaveFailed = QStringLiteral("此仓库的同名商品编码已存在,更新失败!");
const QString kNotAdministrator = QStringLiteral("只有超级用户才能进行期初库存设置");
}  // namespace

w_init_store::w_init_store()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("初始化库存商品"),
              .width = 2450,
              .height = 1164,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    // dw_2 only holds the store list behind the selector and is not shown.
    dw_2.setVisible(false);
    dw_1.itemChanged = ui::handler(this, &w_init_store::dw_1_itemchanged);
    connect(&ddlb_1, &ui::DropDownListBox::selectionchanged, this,
            &w_init_store::ddlb_1_selectionchanged);
    connect(&dw_1, &ui::DataWindow::doubleclicked, this, &w_init_store::dw_1_doubleclicked);
    connect(&cb_help, &ui::Button::clicked, this, &w_init_store::cb_help_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_init_store::cb_exit_clicked);
}

void w_init_store::open() {
    // Anyone but the administrator is turned away before anything is read.
    if (!administratorOnly(kNotAdministrator)) {
        ui::close(this);
        return;
    }
    dw_1->setTransObject(app().sqlca);
    dw_1->retrieve();
    // With no stores, the selector and the grid are disabled and no blank rows are added, so
    // nothing can be entered.
    if (fillStoreSelector(dw_2.store(), ddlb_1) < 1) {
        ui::messageBox(kNotice, QStringLiteral("请先在基本资料中建立仓库编码"));
        ddlb_1.setEnabled(false);
        dw_1.setEnabled(false);
        return;
    }
    // Row 1 of the store list matches item 1 that fillStoreSelector selected, since no leading
    // item was given.
    l_scid = dw_2->getItemString(1, QStringLiteral("sc_id"));
    wf_show_store();
    wf_append_blank_rows();
}

void w_init_store::wf_show_store() {
    dw_1->setFilter(storeCondition(l_scid));
    dw_1->filter();
}

void w_init_store::wf_reread() {
    dw_1->retrieve();
}

void w_init_store::wf_append_blank_rows() {
    for (int i = 0; i < kBlankRows; ++i) {
        const int row = dw_1->insertRow(0);
        // Each blank row is stamped with the shown store's code, so a line typed into it belongs
        // to that store.
        dw_1->setItem(row, QStringLiteral("sc_id"), l_scid);
    }
}

void w_init_store::ddlb_1_selectionchanged(int index) {
    // The item's position, not its name: stores of one name stay apart.
    l_scid = dw_2->getItemString(index, QStringLiteral("sc_id"));
    // Filter, read again, then append: the new blank rows take the new l_scid.
    wf_show_store();
    wf_reread();
    wf_append_blank_rows();
}

void w_init_store::dw_1_doubleclicked(int row, const QString& name, const QString&) {
    // Only the goods code column opens the chooser, and only for row 1 or more.
    if (name != QLatin1String("mtrl_id") || row < 1) {
        return;
    }
    ui::open<w_mtrl_choose>();
    // The chooser hands back its pick through the message object; a blank answer means nothing was
    // chosen.
    const QString answer = ui::message().stringParm;
    if (answer.trimmed().isEmpty()) {
        return;
    }
    // Goes through the item-changed handler so that a chosen code is checked and saved exactly
    // like a typed one.
    dw_1_itemchanged(row, QStringLiteral("mtrl_id"), answer);
}

int w_init_store::dw_1_itemchanged(int row, const QString& column, const QString& data) {
    view::DataStore& dw = dw_1.store();
    db::Transaction& sqlca = app().sqlca;
    // former is null on a blank row that has never held a code; this tells clearing a line apart
    // from typing into a blank row.
    const QString former = dw.getItemString(row, QStringLiteral("mtrl_id"));
    // The goods whose line the cursor follows once the rows are read again in their order.
    QString follow = former;
    if (column == QLatin1String("mtrl_id")) {
        // Clearing the code of a line that had one deletes the row, so the save removes that line;
        // a blank row with an empty entry falls into the code checks below.
        if (data.isEmpty() && !former.isNull()) {
            dw.deleteRow(row);
        } else {
            qint64 count = 0;
            sqlca.selectInto(QStringLiteral("SELECT count(*) FROM mtrl_coding WHERE mtrl_id = ?"),
                             {data}, {&count});
            // An unknown code is refused with a message and the handler returns at once: no write,
            // no save, no rebuild.
            if (count == 0) {
                ui::messageBox(kNotice,
                               QStringLiteral("输入的货品编码无效,在货品编码库中找不到此编码"));
                return ui::itemchanged::SetByHandler;
            }
            QString units;
            sqlca.selectInto(QStringLiteral("SELECT mtrl_units FROM mtrl_coding WHERE mtrl_id = ?"),
                             {data}, {&units});
            if (units.isEmpty()) {
                ui::messageBox(
                    kNotice,
                    QStringLiteral("输入的货品编码无效,在货品编码库中未设置此编码计量单位"));
                return ui::itemchanged::SetByHandler;
            }
            dw.setItem(row, QStringLiteral("mtrl_id"), data);
            follow = data;
            // A newly filled blank row gets zero quantities, limits and price, so the saved line
            // holds numbers; a changed code on an existing line keeps its numbers.
            if (former.isNull()) {
                for (const char* zero :
                     {"ms_qntty", "tg_qntty", "qntty_up", "qntty_down", "uprice"}) {
                    dw.setItem(row, QString::fromLatin1(zero), 0.0);
                }
            }
        }
    } else if (column == QLatin1String("ms_qntty") || column == QLatin1String("tg_qntty")) {
        // The two quantity columns are written as typed; other columns are not written, but the
        // clean-up, save and rebuild below still run.
        dw.setItem(row, column, data);
    }

    dw_1.setRedraw(false);
    // Walks backwards so that discarding a row does not shift the rows still to visit; only rows
    // with a goods code stay for the save.
    for (int r = dw.rowCount(); r >= 1; --r) {
        if (dw.getItem(r, QStringLiteral("mtrl_id")).isNull()) {
            dw.rowsDiscard(r, r);
        }
    }
    const LinesSaved saved = wf_save();
    if (saved == LinesSaved::Dropped) {
        follow = former;  // the change is not stored: the line is where it was
    }
    if (saved != LinesSaved::Kept) {  // kept, the typed line stays to be saved again
        wf_show_store();
        wf_reread();
    }
    wf_append_blank_rows();
    dw_1.setRedraw(true);
    // The cursor stays with its line; a blank row or a deleted line keeps its row number.
    dw_1_cursor.follow(follow, row);
    return ui::itemchanged::SetByHandler;
}

LinesSaved w_init_store::wf_save() {
    // Checked again on every save, not only when the window opens.
    if (!administratorOnly(kNotAdministrator)) {
        return LinesSaved::Dropped;
    }
    db::Transaction& sqlca = app().sqlca;
    const QString savepoint = QStringLiteral("init_store");
    const auto failed = [&sqlca] {
        view::DbError error;
        error.sqlCode = sqlca.sqlCode();
        error.sqlErrText = sqlca.sqlErrText();
        return error;
    };
    // A savepoint frames the bill check and the write; if it cannot be set, nothing is attempted
    // and the failure is told.
    if (sqlca.savepoint(savepoint) != 0) {
        return tellFailedSave(failed(), kSaveFailed);
    }
    // The check and the write hold the database's write lock together: no bill can be
    // posted between them.
    qint64 posted = -1;
    // posted starts at -1, so a failed count query is treated like a posted bill: rolled back,
    // released and refused.
    if (sqlca.selectInto(QStringLiteral("SELECT count(*) FROM bill"), {}, {&posted}) != 0 ||
        posted != 0) {
        sqlca.rollbackTo(savepoint);
        sqlca.release(savepoint);
        ui::messageBox(kNotice, kPosted);
        return LinesSaved::Dropped;
    }
    // Any answer of update() other than 1 rolls back to the savepoint and releases it before the
    // failure is told, so no part of the grid's changes remains.
    if (dw_1->update() != 1) {
        sqlca.rollbackTo(savepoint);
        sqlca.release(savepoint);
        return tellFailedSave(dw_1->lastError(), kSaveFailed);
    }
    if (sqlca.release(savepoint) != 0) {
        // The lines count as saved since the write went through: only reading them again shows
        // that the commit did not, so they are never kept to be saved with the next change.
        const view::DbError error = failed();
        // The savepoint is rolled back and released again after the failed release.
        sqlca.rollbackTo(savepoint);
        sqlca.release(savepoint);
        return tellFailedSave(error, kSaveFailed, QStringLiteral("提示"), KeepRows::Never);
    }
    return LinesSaved::Saved;
}

void w_init_store::cb_help_clicked() {
    // Opens the help window with this topic string as its parameter.
    ui::openWithParm<w_help>(QStringLiteral("标题07"));
}

void w_init_store::cb_exit_clicked() {
    ui::close(this);
}

}  // namespace dulo::client
