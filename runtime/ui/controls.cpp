#include "runtime/ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>

#include "runtime/text/gbk.h"
#include "runtime/ui/window.h"
#include "runtime/view/format.h"

namespace dulo::ui {

namespace {

// A path as the system writes it (".\back.bmp") in the form the file system takes.
QString localPath(const QString& file) {
    QString p = file;
    p.replace(u'\\', u'/');
    return p;
}

// Where an item goes in a sorted list: after every item not greater (GBK order).
int sortedPosition(const QComboBox* box, const QString& item) {
    int i = 0;
    while (i < box->count() && text::compareGbk(box->itemText(i), item) <= 0) {
        ++i;
    }
    return i;
}

// Watches the list of a drop-down for a press outside it.
class ListClickRelay : public QObject {
  public:
    ListClickRelay(QComboBox* box, QObject* parent) : QObject(parent), box_(box) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress || !box_) {
            return false;
        }
        auto* list = static_cast<QWidget*>(watched);
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint global = m->globalPosition().toPoint();
        if (list->rect().contains(list->mapFromGlobal(global)) ||
            box_->rect().contains(box_->mapFromGlobal(global))) {
            return false;  // in the list, or on the box, which closes the list itself
        }
        box_->hidePopup();
        // The list is gone and the focus back where the list left it: the click goes on to
        // what lies under it, within the list's own window by its own map of the place,
        // elsewhere by the screen's.
        QWidget* top = box_->window();
        const QPoint inTop = top->mapFromGlobal(global);
        QWidget* target =
            top->rect().contains(inTop) ? top->childAt(inTop) : QApplication::widgetAt(global);
        if (!target || QApplication::activePopupWidget() ||
            (QApplication::activeModalWidget() &&
             QApplication::activeModalWidget() != target->window())) {
            return true;
        }
        // The focus follows a click as the window system's own press would give it.
        for (QWidget* w = target; w && !w->isWindow(); w = w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
        // The whole click: the window system spends the release on the closed list.
        QPointer<QWidget> guard(target);
        const QPoint local = target->mapFromGlobal(global);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, m->button(), m->buttons(),
                          m->modifiers());
        QApplication::sendEvent(target, &press);
        if (guard) {
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, m->button(),
                                Qt::NoButton, m->modifiers());
            QApplication::sendEvent(target, &release);
        }
        return true;
    }

  private:
    QPointer<QComboBox> box_;
};

// Watches the open list of a drop-down for the keys that choose in it. A box without a choice
// opens on no entry: by itself the list would make its first entry the current one without
// showing it, so that Return took an entry never shown and the first Down went to the second.
// Return or Enter on no entry closes the list and chooses nothing.
class ListKeys : public QObject {
  public:
    ListKeys(QComboBox* box, QObject* parent) : QObject(parent), box_(box) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::KeyPress) {
            return false;
        }
        // The box may be going (its list is its child): then it is no drop-down any more.
        auto* box = qobject_cast<QComboBox*>(box_.data());
        if (!box) {
            return false;
        }
        QAbstractItemView* list = box->view();
        if (e->type() == QEvent::FocusIn && box->currentIndex() < 0) {
            list->setCurrentIndex(QModelIndex());
            return false;
        }
        if (e->type() != QEvent::KeyPress || list->currentIndex().isValid()) {
            return false;
        }
        const auto* k = static_cast<QKeyEvent*>(e);
        if (isEnterKey(*k)) {
            box->hidePopup();
            return true;
        }
        // From no entry every key of the list would land on the first one: End and Page Down
        // go from the first entry as from the top.
        if (k->key() == Qt::Key_End || k->key() == Qt::Key_PageDown) {
            list->selectionModel()->setCurrentIndex(list->model()->index(0, box->modelColumn()),
                                                    QItemSelectionModel::NoUpdate);
        }
        return false;
    }

  private:
    QPointer<QWidget> box_;
};

}  // namespace

void watchOpenList(QComboBox& box) {
    QWidget* list = box.view()->window();
    list->installEventFilter(new ListClickRelay(&box, list));
    box.view()->installEventFilter(new ListKeys(&box, box.view()));
}

// --- StaticText ---------------------------------------------------------------------------

StaticText::StaticText(Window* w, const Rect& r, const QString& text, int tabOrder)
    : QLabel(text, workspaceOf(w)), Control(this, w, r, tabOrder) {
    setFocusPolicy(tabOrder > 0 ? Qt::StrongFocus : Qt::NoFocus);
    setAlignment(Alignment::Left);
    place();
}

void StaticText::applyGeometry() {
    QRect r = toPixels(unitRect());
    r.setHeight(std::max(r.height(), fontMetrics().height()));
    setGeometry(r);
}

void StaticText::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        applyGeometry();
    }
}

void StaticText::setAlignment(Alignment a) {
    const Qt::Alignment h = a == Alignment::Center  ? Qt::AlignHCenter
                            : a == Alignment::Right ? Qt::AlignRight
                                                    : Qt::AlignLeft;
    QLabel::setAlignment(h | Qt::AlignTop);
}

void StaticText::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) {
        emit clicked();
    }
}

// --- SingleLineEdit -----------------------------------------------------------------------

SingleLineEdit::SingleLineEdit(Window* w, const Rect& r, int tabOrder)
    : QLineEdit(workspaceOf(w)), Control(this, w, r, tabOrder) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (case_ == TextCase::Any) {
            return;
        }
        const QString c = case_ == TextCase::Upper ? t.toUpper() : t.toLower();
        if (c != t) {
            const int pos = cursorPosition();
            QLineEdit::setText(c);
            setCursorPosition(pos);
        }
    });
    place();
}

namespace {

// Password fields show an asterisk for each character, as the store keepers know them: the
// style's round dot is as wide as a Chinese character in our fonts, so a field sized for an
// eight-character password would scroll its first dot out of sight.
class PasswordStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return u'*';
        }
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace

void SingleLineEdit::setPassword(bool on) {
    if (on && passwordStyle_ == nullptr) {
        // The proxy leaves the application's style alone; the field owns it.
        passwordStyle_ = new PasswordStyle(QApplication::style()->name());
        passwordStyle_->setParent(this);
        setStyle(passwordStyle_);
    }
    setEchoMode(on ? Password : Normal);
}
void SingleLineEdit::setTextCase(TextCase c) {
    case_ = c;
}
void SingleLineEdit::setLimit(int chars) {
    setMaxLength(chars > 0 ? chars : 32767);
}

void SingleLineEdit::setText(const QString& text) {
    QLineEdit::setText(text);
    baseline_ = text;
}

void SingleLineEdit::commit() {
    if (text() != baseline_) {
        baseline_ = text();
        emit modified();
    }
}

void SingleLineEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    baseline_ = text();
    emit getFocus();
}

void SingleLineEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason) {
        return;  // a context menu of the field: the operator has not left it
    }
    commit();
    emit loseFocus();
}

void SingleLineEdit::keyPressEvent(QKeyEvent* e) {
    if (isEnterKey(*e)) {
        commit();
    }
    QLineEdit::keyPressEvent(e);
}

// --- EditMask -----------------------------------------------------------------------------

namespace {

// Digits before and after the point of a number mask such as "###", "#,##0.00".
std::pair<int, int> numberShape(const QString& mask) {
    const qsizetype dot = mask.indexOf(u'.');
    const QString whole = dot < 0 ? mask : mask.left(dot);
    const QString frac = dot < 0 ? QString() : mask.mid(dot + 1);
    auto digits = [](const QString& s) { return static_cast<int>(s.count(u'#') + s.count(u'0')); };
    return {digits(whole), digits(frac)};
}

}  // namespace

EditMask::EditMask(Window* w, const Rect& r, MaskType type, const QString& mask, int tabOrder)
    : SingleLineEdit(w, r, tabOrder), type_(type), mask_(mask) {
    switch (type_) {
        case MaskType::Date: {
            // Every Latin letter of the mask (y, m, d) is a digit place; the rest, 年月日
            // included, stands as written (escaped: a letter would be a place of the input mask).
            QString input;
            for (const QChar c : mask_) {
                if (c.unicode() < 128 && c.isLetter()) {
                    input += QChar(u'0');
                } else {
                    input += QLatin1Char('\\') + c;
                }
            }
            setInputMask(input + QStringLiteral(";_"));
            break;
        }
        case MaskType::Number: {
            const auto [whole, frac] = numberShape(mask_);
            const QString re =
                frac > 0 ? QStringLiteral("-?\\d{0,%1}(\\.\\d{0,%2})?").arg(whole).arg(frac)
                         : QStringLiteral("-?\\d{0,%1}").arg(whole);
            setValidator(new QRegularExpressionValidator(QRegularExpression(re), this));
            break;
        }
        case MaskType::String:
            // A text mask has one position per GBK byte: "xxxxxxxx" holds four Chinese characters.
            connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
                const int positions = text::gbkWidth(mask_);
                if (text::gbkWidth(t) > positions) {
                    const int pos = cursorPosition();
                    QLineEdit::setText(text::cutToWidth(t, positions));
                    setCursorPosition(std::min(pos, static_cast<int>(QLineEdit::text().size())));
                }
            });
            break;
    }
}

db::ValueType EditMask::valueType() const {
    switch (type_) {
        case MaskType::Date:
            return db::ValueType::Date;
        case MaskType::Number:
            return db::ValueType::Number;
        case MaskType::String:
            break;
    }
    return db::ValueType::Char;
}

void EditMask::setSpin(bool on, double increment, double min, double max) {
    spin_ = on;
    increment_ = increment;
    min_ = min;
    max_ = max;
    if (on && up_ == nullptr) {
        for (const int direction : {1, -1}) {
            auto* b = new QToolButton(this);
            b->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFocusPolicy(Qt::NoFocus);  // the field keeps the focus and its modified
            b->setAutoRepeat(true);
            b->setCursor(Qt::ArrowCursor);
            connect(b, &QToolButton::clicked, this, [this, direction] {
                if (!isReadOnly() && isEnabled()) {
                    step(direction);
                }
            });
            (direction > 0 ? up_ : down_) = b;
        }
    }
    placeSpinButtons();
}

QAbstractButton* EditMask::spinButton(int direction) const {
    return spin_ ? (direction > 0 ? up_ : down_) : nullptr;
}

void EditMask::resizeEvent(QResizeEvent* e) {
    SingleLineEdit::resizeEvent(e);
    placeSpinButtons();
}

// The arrows stand one over the other inside the right edge; the text keeps clear of them.
void EditMask::placeSpinButtons() {
    if (up_ == nullptr) {
        return;
    }
    up_->setVisible(spin_);
    down_->setVisible(spin_);
    const int frame =
        hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const int h = std::max(2, height() - 2 * frame);
    const int w = spin_ ? std::clamp(h * 3 / 4, 8, 16) : 0;
    setTextMargins(0, 0, w, 0);
    const int x = width() - frame - w;
    up_->setGeometry(x, frame, w, h / 2);
    down_->setGeometry(x, frame + h / 2, w, h - h / 2);
}

QVariant EditMask::value() const {
    bool ok = false;
    const QVariant v = view::parseMasked(text(), mask_, valueType(), &ok);
    return ok ? v : QVariant();
}

void EditMask::setValue(const QVariant& v) {
    setText(view::maskText(v, mask_, valueType()));
}

void EditMask::step(int direction) {
    if (type_ == MaskType::Date) {
        const QDate d = value().toDate();
        if (d.isValid()) {
            QLineEdit::setText(view::maskText(d.addDays(direction), mask_, valueType()));
        }
        return;
    }
    if (type_ == MaskType::Number) {
        double v = value().isNull() ? 0 : value().toDouble();
        v += direction * increment_;
        // A range of 0 to 0 is no range; a minimum alone still holds.
        if (max_ > min_) {
            v = std::clamp(v, min_, max_);
        } else if (min_ != 0 || max_ != 0) {
            v = std::max(v, min_);
        }
        QLineEdit::setText(view::maskText(v, mask_, valueType()));
    }
}

void EditMask::keyPressEvent(QKeyEvent* e) {
    if (spin_ && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        step(e->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    SingleLineEdit::keyPressEvent(e);
}

// --- DropDownListBox ----------------------------------------------------------------------

DropDownListBox::DropDownListBox(Window* w, const Rect& r, int tabOrder, bool allowEdit,
                                 bool sorted)
    : QComboBox(workspaceOf(w)), Control(this, w, r, tabOrder), sorted_(sorted) {
    setEditable(allowEdit);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(std::max(1, unitsToPixelsY(r.height) / std::max(1, fontMetrics().height())));
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { emit selectionchanged(i + 1); });
    if (allowEdit) {
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit modified(); });
    }
    watchOpenList(*this);
    place();
}

void DropDownListBox::applyGeometry() {
    // The unit height is the open list's; the closed box is one line high.
    QRect g = toPixels(unitRect());
    g.setHeight(sizeHint().height());
    setGeometry(g);
}

void DropDownListBox::reset() {
    const QSignalBlocker block(this);
    clear();
}

int DropDownListBox::addItem(const QString& item) {
    const QSignalBlocker block(this);
    const int at = sorted_ ? sortedPosition(this, item) : count();
    const bool keepEmpty = currentIndex() < 0;
    insertItem(at, item);
    if (keepEmpty && !isEditable()) {
        setCurrentIndex(-1);  // adding never chooses an item
    }
    return at + 1;
}

int DropDownListBox::deleteItem(int index) {
    if (index < 1 || index > count()) {
        return -1;
    }
    const QSignalBlocker block(this);
    removeItem(index - 1);
    return count();
}

int DropDownListBox::selectItem(int index) {
    const QSignalBlocker block(this);
    if (index == 0) {
        setCurrentIndex(-1);
        return 0;
    }
    if (index < 1 || index > count()) {
        return -1;
    }
    setCurrentIndex(index - 1);
    return index;
}

int DropDownListBox::findItem(const QString& item, int startIndex) const {
    for (int i = std::max(0, startIndex); i < count(); ++i) {
        if (itemText(i) == item) {
            return i + 1;
        }
    }
    return -1;
}

int DropDownListBox::selectItem(const QString& item, int startIndex) {
    const int i = findItem(item, startIndex);
    return i > 0 ? selectItem(i) : 0;
}

QString DropDownListBox::text(int index) const {
    return index >= 1 && index <= count() ? itemText(index - 1) : QString(u""_qs);
}

QString DropDownListBox::text() const {
    return currentText();
}

void DropDownListBox::setText(const QString& text) {
    const QSignalBlocker block(this);
    const int i = findItem(text);
    if (i > 0) {
        setCurrentIndex(i - 1);
    } else if (isEditable()) {
        setEditText(text);
    }
}

void DropDownListBox::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    if (e->reason() != Qt::PopupFocusReason) {
        emit getFocus();
    }
}

void DropDownListBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason) {
        emit loseFocus();
    }
}

// --- ListBox ------------------------------------------------------------------------------

ListBox::ListBox(Window* w, const Rect& r, int tabOrder, bool sorted)
    : QListWidget(workspaceOf(w)), Control(this, w, r, tabOrder), sorted_(sorted) {
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { emit selectionchanged(row(it) + 1); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { emit doubleclicked(row(it) + 1); });
    place();
}

void ListBox::reset() {
    // clear() resets the model, whose reset calls the view's reset() again: this one. That
    // inner call is the view's own reset.
    if (clearing_) {
        QListWidget::reset();
        return;
    }
    const QSignalBlocker block(this);
    clearing_ = true;
    clear();
    clearing_ = false;
}

int ListBox::addItem(const QString& item) {
    const QSignalBlocker block(this);
    int at = count();
    if (sorted_) {
        at = 0;
        while (at < count() && text::compareGbk(QListWidget::item(at)->text(), item) <= 0) {
            ++at;
        }
    }
    QListWidget::insertItem(at, item);
    return at + 1;
}

int ListBox::insertItem(const QString& item, int index) {
    const QSignalBlocker block(this);
    const int at = std::clamp(index - 1, 0, static_cast<int>(count()));
    QListWidget::insertItem(at, item);
    return at + 1;
}

int ListBox::deleteItem(int index) {
    if (index < 1 || index > count()) {
        return -1;
    }
    const QSignalBlocker block(this);
    delete takeItem(index - 1);
    return count();
}

int ListBox::findItem(const QString& item, int startIndex) const {
    for (int i = std::max(0, startIndex); i < count(); ++i) {
        if (QListWidget::item(i)->text() == item) {
            return i + 1;
        }
    }
    return -1;
}

int ListBox::selectItem(int index) {
    const QSignalBlocker block(this);
    if (index < 1 || index > count()) {
        setCurrentRow(-1);
        return index == 0 ? 0 : -1;
    }
    setCurrentRow(index - 1);
    return index;
}

// Return (and Enter) on the current item acts as a double-click on it, so that a list is kept
// without a mouse.
void ListBox::keyPressEvent(QKeyEvent* e) {
    if (isEnterKey(*e) && currentItem()) {
        e->accept();
        emit doubleclicked(currentRow() + 1);
        return;
    }
    QListWidget::keyPressEvent(e);
}

QString ListBox::selectedItem() const {
    return currentItem() ? currentItem()->text() : QString(u""_qs);
}

QString ListBox::text(int index) const {
    return index >= 1 && index <= count() ? QListWidget::item(index - 1)->text() : QString(u""_qs);
}

// --- Button -------------------------------------------------------------------------------

Button::Button(Window* w, const Rect& r, const QString& caption, int tabOrder)
    : QPushButton(caption, workspaceOf(w)), Control(this, w, r, tabOrder) {
    setAutoDefault(false);  // Enter presses a button only where the window says so
    place();
}

void Button::setDefaultButton(bool on) {
    default_ = on;
    setDefault(on);
}

void Button::setCancelButton(bool on) {
    cancel_ = on;
}

// --- CheckBox, GroupBox, RadioButton --------------------------------------------------------

CheckBox::CheckBox(Window* w, const Rect& r, const QString& caption, int tabOrder)
    : QCheckBox(caption, workspaceOf(w)), Control(this, w, r, tabOrder) {
    place();
}

GroupBox::GroupBox(Window* w, const Rect& r, const QString& caption)
    : QGroupBox(caption, workspaceOf(w)), Control(this, w, r, 0), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    setFocusPolicy(Qt::NoFocus);
    lower();  // the frame lies behind the buttons it holds
    place();
}

GroupBox::~GroupBox() = default;

RadioButton::RadioButton(Window* w, const Rect& r, const QString& caption, GroupBox* group,
                         int tabOrder)
    : QRadioButton(caption, workspaceOf(w)), Control(this, w, r, tabOrder) {
    if (group) {
        setAutoExclusive(false);
        group->buttons()->addButton(this);
    }
    place();
}

// --- Picture ------------------------------------------------------------------------------

Picture::Picture(Window* w, const Rect& r, const QString& file)
    : QLabel(workspaceOf(w)), Control(this, w, r, 0) {
    setScaledContents(true);
    setFocusPolicy(Qt::NoFocus);
    if (!file.isEmpty()) {
        setPictureName(file);
    }
    place();
}

int Picture::setPictureName(const QString& file) {
    file_ = file;
    QPixmap pm;
    if (file.isEmpty() || !pm.load(localPath(file))) {
        clear();
        return -1;
    }
    setPixmap(pm);
    return 1;
}

void Picture::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) {
        emit clicked();
    }
}

}  // namespace dulo::ui
