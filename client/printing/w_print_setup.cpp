/*
 * The print options dialog. Its radio buttons set ii_print_mode (1 all, 3 current, 2 range), and
 * only mode 2 enables the range edit. The range and copy fields are checked as they are edited or
 * left. cb_1 checks them again and closes with "mode&range&copies", which
 * PrintPreviewBase::printOptions splits; cb_2 closes with -1. telling_ is set while a message box
 * is up, so the edit and focus events the box itself causes do not start a second check.
 */
#include "client/printing/w_print_setup.h"

#include <QMetaObject>
#include <QScopedValueRollback>

#include "runtime/report/pagerange.h"
#include "runtime/text/gbk.h"
#include "runtime/ui/messagebox.h"

namespace dulo::client {

w_print_setup::w_print_setup()
    : Window({.kind = ui::WindowKind::Response,
              .title = QStringLiteral("打印机设置"),
              .width = 1737,
              .height = 1052,
              .font = {QStringLiteral("宋体"), 9}}) {
    setPosition(0, 0);
    rb_all.setChecked(true);
    sle_page_range.setEnabled(false);
    st_1.setEnabled(false);
    st_2.setEnabled(false);
    st_3.setEnabled(false);
    // The three digits of the mask are the only upper bound; a bound is given so that the
    // spin stops at 1.
    em_copy.setSpin(true, 1, 1, 999);
    em_copy.setText(QStringLiteral("1"));
    cb_1.setDefaultButton(true);
    cb_2.setCancelButton(true);
    connect(&rb_all, &ui::RadioButton::clicked, this, &w_print_setup::rb_all_clicked);
    connect(&rb_curr, &ui::RadioButton::clicked, this, &w_print_setup::rb_curr_clicked);
    connect(&rb_range, &ui::RadioButton::clicked, this, &w_print_setup::rb_range_clicked);
    connect(&sle_page_range, &ui::SingleLineEdit::modified, this,
            &w_print_setup::sle_page_range_modified);
    connect(&em_copy, &ui::EditMask::loseFocus, this, &w_print_setup::em_copy_losefocus);
    connect(&cb_1, &QPushButton::clicked, this, &w_print_setup::cb_1_clicked);
    connect(&cb_2, &QPushButton::clicked, this, &w_print_setup::cb_2_clicked);
}

void w_print_setup::open() {
    // Mode and copies return to the defaults that match rb_all checked and "1" in em_copy from the
    // constructor.
    ii_print_mode = 1;
    ii_print_copies = 1;
}

void w_print_setup::rb_all_clicked() {
    ii_print_mode = 1;
    sle_page_range.setEnabled(false);
}

void w_print_setup::rb_curr_clicked() {
    ii_print_mode = 3;
    sle_page_range.setEnabled(false);
}

void w_print_setup::rb_range_clicked() {
    ii_print_mode = 2;
    sle_page_range.setEnabled(true);
    sle_page_range.setFocus();
}

void w_print_setup::sle_page_range_modified() {
    if (!telling_) {
        rangeCharactersPass();
    }
}

void w_print_setup::em_copy_losefocus() {
    if (!telling_) {
        copiesPass();
    }
}

// The focus goes back once the move that ran the check has ended; given at once, the move
// would take it away again.
void w_print_setup::refocus(QLineEdit& edit, int start, int length) {
    // The queued call uses this window as its context, so it is dropped if the window is destroyed
    // first. The edits it touches are members of the window.
    QMetaObject::invokeMethod(
        this,
        [&edit, start, length] {
            edit.setFocus();
            if (length > 0) {
                edit.setSelection(start, length);
            }
        },
        Qt::QueuedConnection);
}

// Positions count GBK bytes: a double-byte character is refused at its first byte.
bool w_print_setup::rangeCharactersPass() {
    const QString text = sle_page_range.text();
    int position = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        ++position;
        const bool accepted = (c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u',';
        if (!accepted) {
            const QScopedValueRollback telling(telling_, true);
            ui::messageBox(QStringLiteral("提示"), QStringLiteral("页码范围中第") +
                                                       QString::number(position) +
                                                       QStringLiteral("位是非法字符，请修改!!!"));
            // The selection uses the character index i, while the message gives the byte position.
            // "1-3a" reports position 4 and selects index 3.
            refocus(sle_page_range, i, 1);
            return false;
        }
        position += text::gbkWidth(QString(c)) - 1;
    }
    return true;
}

bool w_print_setup::copiesPass() {
    // Spaces are trimmed; an empty or non-numeric text gives 0 and fails.
    if (em_copy.text().trimmed().toInt() >= 1) {
        return true;
    }
    const QScopedValueRollback telling(telling_, true);
    ui::messageBox(QStringLiteral("提示"), QStringLiteral("打印份数应该是大于或等于1的数值!!!"));
    refocus(em_copy, 0, 0);
    return false;
}

// Confirming checks the range and the copies once more, so that the preview never prints pages
// or a number of copies that were refused on the way.
void w_print_setup::cb_1_clicked() {
    // Mode 3 leaves is_print_range as it is; printOptions does not use it in that mode.
    if (ii_print_mode == 1) {
        is_print_range = QStringLiteral("0");
    }
    if (ii_print_mode == 2) {
        is_print_range = sle_page_range.text();
        if (is_print_range.isEmpty()) {
            // An empty range is treated as all pages rather than refused.
            ii_print_mode = 1;
            is_print_range = QStringLiteral("0");
        } else {
            // The character check comes before the format check, so the box names the first bad
            // character.
            if (!rangeCharactersPass()) {
                return;
            }
            if (!report::isPageRange(is_print_range)) {
                const QScopedValueRollback telling(telling_, true);
                ui::messageBox(QStringLiteral("提示"),
                               QStringLiteral("页码范围格式不正确，请修改!!!"));
                // The whole range text is selected, since the format error has no single position.
                refocus(sle_page_range, 0, int(is_print_range.size()));
                return;
            }
        }
    }
    if (!copiesPass()) {
        return;
    }
    ii_print_copies = em_copy.text().trimmed().toInt();
    // In mode 2 the range passed the character check, so it holds no '&' and printOptions finds
    // exactly two separators. Mode 2 with "1-3" and 2 copies gives "2&1-3&2".
    ui::closeWithReturn(this, QString::number(ii_print_mode) + u'&' + is_print_range + u'&' +
                                  QString::number(ii_print_copies));
}

void w_print_setup::cb_2_clicked() {
    // printOptions reads -1 as given up and changes nothing.
    ui::closeWithReturn(this, -1);
}

}  // namespace dulo::client
