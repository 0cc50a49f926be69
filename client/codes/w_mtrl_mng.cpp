/*
 * Runs the goods code window. On the left is a class tree built from the hidden class grid dw_3;
 * on the right is the goods grid dw_2, whose rows follow the selected node. The tree's right-click
 * menu adds, deletes and renames class rows in dw_3 and saves each change at once. Each goods cell
 * edit is checked against the rows that refer to that goods, then written at once. The grid's
 * layout is read from system_status on open and written back on close. Two buttons export and
 * import the code files; the import needs an administrator and then closes the window.
 */
#include "client/codes/w_mtrl_mng.h"

#include "client/app/application.h"
#include "client/app/w_help.h"
#include "client/codes/class_tree.h"
#include "client/codes/code_files.h"
#include "client/codes/references.h"
#include "client/codes/self_saving_grid.h"
#include "client/printing/w_dw_print_preview.h"
#include "runtime/db/dialect.h"
#include "runtime/sys/files.h"
#include "runtime/text/gbk.h"
#include "runtime/ui/messagebox.h"
#include "runtime/view/datastore.h"

namespace dulo::client {

namespace {

// Fifty blank rows follow the goods after each read of the grid.
constexpr int kBlankRows = 50;
// Class names are cut by text::cutToWidth to this width, both for a new class's generated name and
// for a renamed one.
constexpr int kClassNameBytes = 12;

const QString kNotice = QStringLiteral("提示");
const QString kWarning = QStringLiteral("警告");

void warn(const QString& text) {
    ui::messageBox(kWarning, text, ui::Icon::Exclamation);
}

// A failed write, its cause on the next line.
void warnWithCause(const QString& text, const view::DbError& error) {
    // An empty sqlErrText leaves the text on its own, without an empty second line.
    warn(error.sqlErrText.isEmpty() ? text : text + u'\n' + error.sqlErrText);
}

// The box of a code job's answer, with the icon that goes with its title.
void showNotice(const CodeNotice& notice) {
    // Only the title 警告 gets the exclamation icon; every other title shows the information icon.
    ui::messageBox(
        notice.title, notice.text,
        notice.title == QStringLiteral("警告") ? ui::Icon::Exclamation : ui::Icon::Information);
}

}  // namespace

w_mtrl_mng::w_mtrl_mng()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("货品编码信息管理"),
              .width = 3625,
              .height = 1648,
              .centered = true,
              .font = {QStringLiteral("宋体"), 10}}) {
    for (ui::Control* c : std::initializer_list<ui::Control*>{&st_1, &st_2, &st_3, &cbx_1}) {
        c->setTextColor(Qt::blue);
    }
    // dw_3 only holds the class rows behind the tree and is never shown.
    dw_3.hide();
    addClassPictures(tv_1);
    // Labels stay read-only; the rename command turns editing on for one label, and the end of
    // that edit turns it off again.
    tv_1.setEditLabels(false);
    tv_1.endLabelEdit = ui::handler(this, &w_mtrl_mng::tv_1_endlabeledit);
    connect(&tv_1, &ui::TreeView::selectionchanged, this, &w_mtrl_mng::tv_1_selectionchanged);
    connect(&tv_1, &ui::TreeView::rightclicked, this, &w_mtrl_mng::tv_1_rightclicked);
    connect(&tv_1, &ui::TreeView::loseFocus, this, &w_mtrl_mng::tv_1_losefocus);

    dw_2.itemChanged = ui::handler(this, &w_mtrl_mng::dw_2_itemchanged);
    connect(&cbx_2, &ui::CheckBox::clicked, this, &w_mtrl_mng::cbx_2_clicked);
    connect(&cbx_1, &ui::CheckBox::clicked, this, &w_mtrl_mng::cbx_1_clicked);
    connect(&cb_codein, &ui::Button::clicked, this, &w_mtrl_mng::cb_codein_clicked);
    connect(&cb_codeout, &ui::Button::clicked, this, &w_mtrl_mng::cb_codeout_clicked);
    connect(&cb_2, &ui::Button::clicked, this, &w_mtrl_mng::cb_2_clicked);
    connect(&cb_help, &ui::Button::clicked, this, &w_mtrl_mng::cb_help_clicked);
    connect(&cb_exit, &ui::Button::clicked, this, &w_mtrl_mng::cb_exit_clicked);
}

void w_mtrl_mng::open() {
    db::Transaction& sqlca = app().sqlca;
    // The grid: the saved layout (presentation only; a text the engine cannot take leaves the
    // designed one). Its goods come with the tree's root, selected below: the selection's
    // handler retrieves them, so they are not read twice.
    QVariant style;
    // Neither a failed read nor a null column changes the layout, and create's own answer is not
    // checked.
    if (sqlca.selectInto(QStringLiteral("SELECT mtrl_mng_style FROM system_status WHERE id = 1"),
                         {}, {&style}) == 0 &&
        !style.isNull()) {
        (void)dw_2->create(style.toString());
    }
    dw_2->setTransObject(sqlca);

    tv_1.setRedraw(false);
    dw_3->setTransObject(sqlca);
    // The class rows are read before any node is placed, because wf_build_tree builds the tree
    // from dw_3 as it stands.
    dw_3->retrieve();
    tv_1.deleteAll();
    const long root =
        tv_1.insertItemLast(0, {QStringLiteral("全部货品"), qint64(0), kRootPicture, 0, true});
    tv_1.selectItem(root);
    tv_1.setRedraw(true);

    tv_1.setRedraw(false);
    wf_build_tree();
    tv_1.setRedraw(true);
    tv_1.selectItem(root);
    tv_1.expandItem(root);
}

// --- the class tree -------------------------------------------------------------------------

void w_mtrl_mng::wf_build_tree() {
    placeClasses(tv_1, dw_3.store(), tv_1.findItem(ui::TreeNavigation::Root), false);
}

int w_mtrl_mng::wf_class_row(qint64 mcId) {
    const view::DataStore& classes = dw_3.store();
    // find answers 0 or a negative value when no row matches. max folds both into 0, so callers
    // test row > 0.
    return std::max(
        0, classes.find(QStringLiteral("mc_id = ") + QString::number(mcId), 1, classes.rowCount()));
}

void w_mtrl_mng::tv_1_selectionchanged(long /*oldHandle*/, long newHandle) {
    dw_2.setRedraw(false);
    // Every selection reads all the goods again before filtering, so the grid shows what the
    // database holds.
    dw_2->retrieve();
    ui::TreeViewItem item;
    tv_1.getItem(newHandle, item);
    // The node's data is its class id. The root's 0 shows every goods, and class 5 filters on
    // mtrl_mcid=5.
    const qint64 c = item.data.toLongLong();
    // Replaces any filter, the unclassified box's included.
    dw_2->setFilter(c == 0 ? QString() : QStringLiteral("mtrl_mcid=") + QString::number(c));
    dw_2->filter();
    appendBlankRows(dw_2, kBlankRows);
    dw_2.setRedraw(true);
}

void w_mtrl_mng::tv_1_rightclicked(long /*handle*/) {
    // Each right-click builds a fresh menu; assigning to popup_ destroys the previous menu.
    popup_ = std::make_unique<m_popup_menu>();
    connect(&popup_->m_新增分类, &ui::MenuItem::clicked, this, &w_mtrl_mng::m_新增分类_clicked);
    connect(&popup_->m_删除分类, &ui::MenuItem::clicked, this, &w_mtrl_mng::m_删除分类_clicked);
    connect(&popup_->m_修改分类, &ui::MenuItem::clicked, this, &w_mtrl_mng::m_修改分类_clicked);
    // A right press: the pointer as the tree measures it, taken as a place in the window. The
    // menu key: under the selected node, which the commands act on.
    const QPoint at = tv_1.menuKeyPosition().value_or(tv_1.pointerPosition());
    popup_->popMenu(this, at.x(), at.y());
}

void w_mtrl_mng::m_新增分类_clicked() {
    view::DataStore& classes = dw_3.store();
    qint64 newId = 0;
    qint64 newOrder = 0;
    // The new id and order are each one above the largest value in the loaded rows, with a missing
    // value taken as 0. Ids 1, 3 and 7 give 8; with no rows, both values become 1.
    for (int r = 1; r <= classes.rowCount(); ++r) {
        newId = std::max(newId, classes.getItemLong(r, QStringLiteral("mc_id")).value_or(0));
        newOrder =
            std::max(newOrder, classes.getItemLong(r, QStringLiteral("mc_order")).value_or(0));
    }
    ++newId;
    ++newOrder;
    // A negative row means the store could not add the row.
    const int row = classes.insertRow(0);
    if (row < 0) {
        ui::messageBox(kNotice, QStringLiteral("不能向分类数据表中添加记录"));
        return;
    }
    const long selected = tv_1.findItem(ui::TreeNavigation::Current);
    ui::TreeViewItem node;
    tv_1.getItem(selected, node);
    // Id 8 gives the name 8分类, cut to the class name width.
    const QString name =
        text::cutToWidth(QString::number(newId) + QStringLiteral("分类"), kClassNameBytes);
    long added = 0;
    // Under the root (level 1) a level-2 class is added with the new order. Under a level-2 class
    // a level-3 sub-class is added, sharing its parent's mc_order.
    switch (tv_1.level(selected)) {
        case 1:
            classes.setItem(row, QStringLiteral("mc_id"), newId);
            classes.setItem(row, QStringLiteral("mc_order"), newOrder);
            classes.setItem(row, QStringLiteral("mc_level"), 2);
            classes.setItem(row, QStringLiteral("mc_name"), name);
            added = tv_1.insertItemLast(selected, {name, newId, kClassPicture, 0, true});
            break;
        case 2: {
            const int classRow = wf_class_row(node.data.toLongLong());
            classes.setItem(row, QStringLiteral("mc_id"), newId);
            classes.setItem(
                row, QStringLiteral("mc_order"),
                classRow > 0 ? classes.getItem(classRow, QStringLiteral("mc_order")) : QVariant());
            classes.setItem(row, QStringLiteral("mc_level"), 3);
            classes.setItem(row, QStringLiteral("mc_name"), name);
            added =
                tv_1.insertItemLast(selected, {name, newId, kSubClassPicture, 0, node.children});
            break;
        }
        default:
            // No level below the sub-classes: the empty row goes again, unwritten.
            classes.rowsDiscard(row, row);
            return;
    }
    // The new node is selected before the save, so the goods grid switches to the new class
    // whether or not the save succeeds.
    tv_1.selectItem(added);
    if (classes.update() != 1) {
        ui::messageBox(kNotice, QStringLiteral("在刷新数据表时,产生错误"));
    }
}

void w_mtrl_mng::m_删除分类_clicked() {
    const long selected = tv_1.findItem(ui::TreeNavigation::Current);
    if (tv_1.level(selected) == 1) {
        warn(QStringLiteral("不能删除分类树的根节点"));
        return;
    }
    // findItem answers -1 when the node has no child; any other answer means there are children
    // and the delete is refused.
    if (tv_1.findItem(ui::TreeNavigation::ChildOf, selected) != -1) {
        warn(QStringLiteral("此分类下含有子项,不能删除"));
        return;
    }
    ui::TreeViewItem node;
    tv_1.getItem(selected, node);
    view::DataStore& classes = dw_3.store();
    // With no matching class row nothing is deleted in dw_3, and a successful update still removes
    // the node.
    if (const int row = wf_class_row(node.data.toLongLong()); row > 0) {
        classes.deleteRow(row);
    }
    // The node leaves the tree only after the database has taken the delete.
    if (classes.update() == 1) {
        tv_1.deleteItem(selected);
    }
}

void w_mtrl_mng::m_修改分类_clicked() {
    const long selected = tv_1.findItem(ui::TreeNavigation::Current);
    if (tv_1.level(selected) == 1) {
        warn(QStringLiteral("不能修改分类树的根节点"));
        return;
    }
    tv_1.setEditLabels(true);
    tv_1.editLabel(selected);
}

int w_mtrl_mng::tv_1_endlabeledit(long /*handle*/, const QString& text) {
    tv_1.setEditLabels(false);
    if (text.trimmed().isEmpty()) {
        warn(QStringLiteral("分类名称不能为空值"));
        // Answering 1 leaves the label to this handler; a blank text is refused and the old label
        // stays.
        return 1;
    }
    // The name is cut once, so the store and the label hold the same text.
    const QString name = text::cutToWidth(text, kClassNameBytes);
    // The node renamed is the current one; the handle argument is not used.
    const long selected = tv_1.findItem(ui::TreeNavigation::Current);
    ui::TreeViewItem node;
    tv_1.getItem(selected, node);
    view::DataStore& classes = dw_3.store();
    if (const int row = wf_class_row(node.data.toLongLong()); row > 0) {
        classes.setItem(row, QStringLiteral("mc_name"), name);
    }
    (void)classes.update();
    // The label is set here, so a text longer than the name never shows.
    tv_1.setLabel(selected, name);
    return 1;
}

void w_mtrl_mng::tv_1_losefocus() {
    // The grid's class choices follow what the tree has saved.
    if (view::DataStore* choices = dw_2.getChild(QStringLiteral("mtrl_mcid"))) {
        choices->setTransObject(app().sqlca);
        choices->retrieve();
    }
}

// --- the goods grid -------------------------------------------------------------------------

void w_mtrl_mng::wf_reload_goods() {
    dw_2->retrieve();
}

void w_mtrl_mng::wf_save_goods() {
    if (dw_2->update() != 1) {
        // The edit stays pending, to be saved with the next one.
        warnWithCause(QStringLiteral("在更新数据表时,产生错误"), dw_2->lastError());
    }
}

bool w_mtrl_mng::wf_goods_kept(const QString& duplicateText, KeepRows keep) {
    const view::DbError& error = dw_2->lastError();
    // Handled here so that a refused code carries the exclamation icon. Any other failure goes
    // through tellFailedSave under the 警告 title, and only a passing cause answers true, keeping
    // the row.
    if (error.sqlCode == db::dialect::kConstraint) {
        warn(duplicateText);
        return false;
    }
    return tellFailedSave(error, duplicateText, kWarning, keep) == LinesSaved::Kept;
}

int w_mtrl_mng::dw_2_itemchanged(int row, const QString& column, const QString& data) {
    view::DataStore& dw = dw_2.store();
    db::Transaction& sqlca = app().sqlca;
    // Null on a blank row, which has no references to count.
    const QString code = dw.getItemString(row, QStringLiteral("mtrl_id"));
    std::optional<qint64> references;
    if (!code.isNull()) {
        // Both counts are taken for every edit of a stored row, whatever the column; the unit
        // count is only tested for the two unit columns below.
        references = goodsReferences(sqlca, code);
        const std::optional<qint64> unitUses =
            extraUnitUses(sqlca, code, dw.getItemString(row, QStringLiteral("mtrl_unitsf")));
        // The extra unit and its conversion digit stay fixed once any bill line uses the unit, and
        // a count that could not be taken refuses the change as well.
        if (column == QLatin1String("mtrl_unitsf") || column == QLatin1String("mtrl_convdig")) {
            if (!unitUses) {
                ui::messageBox(kNotice,
                               QStringLiteral("无法查询此货品编码附加计量单位的引用情况,不能修改"));
                return ui::itemchanged::SetByHandler;
            }
            if (*unitUses > 0) {
                ui::messageBox(
                    kNotice,
                    QStringLiteral("此货品编码附加计量单位已经被相关表引用,不能修改或删除"));
                return ui::itemchanged::SetByHandler;
            }
        }
    }
    if (column == QLatin1String("mtrl_id")) {
        // The code is upper-cased before any check, so a01 is stored as A01.
        wf_goods_code_changed(row, code, data.toUpper(), references);
        return ui::itemchanged::SetByHandler;
    }
    QVariant value;
    if (column == QLatin1String("mtrl_name")) {
        // A blank name is stored as 新货品 rather than empty.
        value = data.trimmed().isEmpty() ? QStringLiteral("新货品") : data;
    } else if (column == QLatin1String("mtrl_convdig")) {
        bool ok = true;
        // An empty conversion digit is stored as 0. A text that is not a number is dropped without
        // a box.
        value = data.isEmpty() ? 0.0 : data.toDouble(&ok);
        if (!ok) {
            return ui::itemchanged::SetByHandler;
        }
    } else if (!dw.textToValue(dw.columnNumber(column), data, &value)) {
        return ui::itemchanged::SetByHandler;
    }
    // A text wider than its column is refused here rather than left pending by the save.
    const view::Column* col = dw.definition().column(column);
    // GBK counts a Chinese character as two bytes: five characters are 10 wide and fit a Char(10)
    // column, while six are 12 wide and are refused. A width of 0 skips the check.
    if (col && col->type == view::ColumnType::Char && col->width > 0 &&
        text::gbkWidth(value.toString()) > col->width) {
        warn(QStringLiteral("在更新数据表时,产生错误"));
        return ui::itemchanged::SetByHandler;
    }
    dw.setItem(row, column, value);
    wf_save_goods();
    return ui::itemchanged::SetByHandler;
}

void w_mtrl_mng::wf_goods_code_changed(int row, const QString& oldCode, const QString& typed,
                                       std::optional<qint64> references) {
    view::DataStore& dw = dw_2.store();
    const QString column = QStringLiteral("mtrl_id");
    // An emptied code asks to delete the goods. On a blank row there is nothing to delete, and the
    // row stays blank.
    if (typed.isEmpty()) {
        if (oldCode.isNull()) {
            return;
        }
        if (!references) {
            ui::messageBox(kNotice, QStringLiteral("无法查询此货品信息的引用情况,删除失败"));
            return;
        }
        // One or more references refuse the delete, and the row stays as it is.
        if (*references >= 1) {
            ui::messageBox(kNotice, QStringLiteral("此货品信息已经被相关表引用,删除失败"));
            return;
        }
        dw.deleteRow(row);
        if (dw.update() == 1) {
            // One blank row takes the place of the deleted one, keeping the number of blanks
            // steady.
            appendBlankRows(dw, 1);
        } else {
            warnWithCause(QStringLiteral("在删除数据表时,产生错误,删除失败"), dw.lastError());
        }
        return;
    }
    if (oldCode.isNull()) {
        // A new row gets its code and the placeholder name 新货品, and both are written in one save.
        dw.setItem(row, column, typed);
        dw.setItem(row, QStringLiteral("mtrl_name"), QStringLiteral("新货品"));
        // Only a code that is taken, or another lasting refusal, drops the typed row; a busy
        // database keeps it to be saved with the next change.
        if (dw.update() != 1 && !wf_goods_kept(QStringLiteral("此货品编码已存在,新增无效"))) {
            dw.deleteRow(row);
            // One blank row takes the place of the dropped one.
            appendBlankRows(dw, 1);
        }
        return;
    }
    // Bills, stock, products and compositions name goods by code: a code they use stays, or
    // their rows would lose their goods.
    if (!references) {
        ui::messageBox(kNotice, QStringLiteral("无法查询此货品信息的引用情况,更改无效"));
        return;
    }
    if (*references >= 1) {
        ui::messageBox(kNotice, QStringLiteral("此货品信息已经被相关表引用,更改无效"));
        return;
    }
    dw.setItem(row, column, typed);
    if (dw.update() != 1) {
        // A code that was not taken goes back to the stored one, whatever the failure.
        (void)wf_goods_kept(QStringLiteral("此货品编码已存在,更改无效"), KeepRows::Never);
        // The old code is written back and saved, so that the failed rename does not ride along
        // with the next save.
        dw.setItem(row, column, oldCode);
        (void)dw.update();
    }
}

void w_mtrl_mng::cbx_2_clicked() {
    dw_2.setRedraw(false);
    // When checked, the rows sort by name and then by the first extra field; when unchecked, they
    // sort by code.
    dw_2->setSort(cbx_2.checked() ? QStringLiteral("mtrl_name A mtrl_fj1 A")
                                  : QStringLiteral("mtrl_id A"));
    dw_2->sort();
    // Reading again replaces every row, the blanks included, before new blanks go at the end.
    wf_reload_goods();
    appendBlankRows(dw_2, kBlankRows);
    dw_2.setRedraw(true);
}

void w_mtrl_mng::cbx_1_clicked() {
    dw_2.setRedraw(false);
    wf_reload_goods();
    // When checked, only goods without a class are shown, replacing the tree's class filter. When
    // unchecked, every goods is shown, whatever node is selected.
    dw_2->setFilter(cbx_1.checked() ? QStringLiteral("isnull(mtrl_mcid)") : QString());
    dw_2->filter();
    appendBlankRows(dw_2, kBlankRows);
    dw_2.setRedraw(true);
}

void w_mtrl_mng::cb_2_clicked() {
    dw_2.setRedraw(false);
    dw_2->setSort(QString());
    dw_2->sort();
    dw_2.setRedraw(true);
    gf_dw_printpreview(dw_2.store());
}

void w_mtrl_mng::cb_help_clicked() {
    ui::openWithParm<w_help>(QStringLiteral("标题01"));
}

void w_mtrl_mng::cb_exit_clicked() {
    ui::close(this);
}

int w_mtrl_mng::closequery() {
    db::Transaction& sqlca = app().sqlca;
    // Stores the grid's current syntax, which open reads back as the layout.
    sqlca.execute(QStringLiteral("UPDATE system_status SET mtrl_mng_style = ? WHERE id = 1"),
                  {dw_2->describe(QStringLiteral("DataWindow.Syntax"))});
    if (sqlca.sqlCode() < 0) {
        ui::messageBox(QString(""), sqlca.sqlErrText());
    }
    // The answer is 0 whether or not the write succeeded, so a failed write is shown but the close
    // goes ahead.
    return 0;
}

// --- the code files -------------------------------------------------------------------------

void w_mtrl_mng::cb_codeout_clicked() {
    // Exports into the current directory and shows the job's answer as a notice.
    showNotice(exportCodes(app().sqlca, sys::currentDirectory()));
}

void w_mtrl_mng::cb_codein_clicked() {
    if (ui::messageBox(
            kWarning,
            QStringLiteral("此功能可以从当前应用程序所在目录下的rst_mtrlclass.txt,"
                           "rst_mtrlid.txt文件中导入编码,但是会引起系统初始化,您要继续吗?"),
            ui::Icon::Exclamation, ui::Buttons::YesNo) == 2) {
        // The second button, No, leaves without importing and without closing.
        return;
    }
    // A user who is not an administrator is told so, and the window closes without importing.
    if (!isAdministrator()) {
        ui::messageBox(kNotice, QStringLiteral("只有超级用户才能进行系统初始化设置"));
        ui::close(this);
        return;
    }
    showNotice(importCodes(app().sqlca, sys::currentDirectory()));
    // The next opening shows the new classes and goods.
    ui::close(this);
}

}  // namespace dulo::client
