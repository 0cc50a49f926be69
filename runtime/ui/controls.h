#pragma once
// The plain controls: static text, single-line edit, edit mask, drop-down list box, list box,
// button, check box, radio button, group box and picture.
//
// Events the operator causes are signals; setting a property in code raises none.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "runtime/db/value.h"
#include "runtime/ui/control.h"

class QAbstractButton;
class QButtonGroup;
class QStyle;

namespace dulo::ui {

enum class Alignment { Left, Center, Right };

// The open list of `box` as the operator expects it. A click outside it closes the list and goes
// on to what it was aimed at (a button, another field): by itself the window system would spend
// the click on closing the list. A box without a choice opens its list on no entry: the first
// Down goes to the first entry, and Return on no entry closes the list choosing nothing.
void watchOpenList(QComboBox& box);

class StaticText : public QLabel, public Control {
    Q_OBJECT
  public:
    StaticText(Window* w, const Rect& r, const QString& text = {}, int tabOrder = 0);
    void setAlignment(Alignment a);
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Never shorter than one line of its font: the installed CJK font is taller than the face
    // the windows were laid out for, and a clipped caption is unreadable.
    void applyGeometry() override;
};

enum class TextCase { Any, Upper, Lower };

// Single-line edit. `modified` is raised when the operator leaves the field or presses Enter
// and the text differs from what it was when he entered it (or since the last `modified`).
class SingleLineEdit : public QLineEdit, public Control {
    Q_OBJECT
  public:
    SingleLineEdit(Window* w, const Rect& r, int tabOrder = 0);
    void setPassword(bool on);
    void setTextCase(TextCase c);
    // Limit: the most characters the operator can type (0: no limit).
    void setLimit(int chars);
    void setDisplayOnly(bool on) { setReadOnly(on); }
    // Setting the text in code is no modification.
    void setText(const QString& text);
  signals:
    void modified();
    void getFocus();
    void loseFocus();

  protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void commit();
    QString baseline_;
    TextCase case_ = TextCase::Any;
    QStyle* passwordStyle_ = nullptr;
};

// Edit mask: a date ("yyyy-mm-dd"), a number ("###", "#,##0.00") or a text ("xxxxxxxx", one
// position per GBK byte) mask, optionally a spin control (arrow buttons at its right edge and
// the up/down keys step the value). `modified` as the single-line edit.
class EditMask : public SingleLineEdit {
    Q_OBJECT
  public:
    enum class MaskType { Date, Number, String };
    EditMask(Window* w, const Rect& r, MaskType type, const QString& mask, int tabOrder = 0);
    [[nodiscard]] MaskType maskType() const { return type_; }
    [[nodiscard]] QString mask() const { return mask_; }
    void setSpin(bool on, double increment = 1, double min = 0, double max = 0);
    // The value of the field: a QDate for a date mask, a double for a number mask, the text
    // for a text mask; null when the field holds no valid value.
    [[nodiscard]] QVariant value() const;
    void setValue(const QVariant& v);
    // The arrow button of a spin control (1 up, -1 down); null without a spin.
    [[nodiscard]] QAbstractButton* spinButton(int direction) const;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void step(int direction);
    void placeSpinButtons();
    [[nodiscard]] db::ValueType valueType() const;
    MaskType type_;
    QString mask_;
    bool spin_ = false;
    double increment_ = 1, min_ = 0, max_ = 0;
    QAbstractButton* up_ = nullptr;
    QAbstractButton* down_ = nullptr;
};

// Drop-down list box. Indexes are 1-based. `selectionchanged(index)` is raised when the operator
// chooses an item, also the one already chosen; reset, addItem, selectItem and setText raise
// nothing.
class DropDownListBox : public QComboBox, public Control {
    Q_OBJECT
  public:
    // `r.height` is the height of the open list; the closed box takes one line.
    DropDownListBox(Window* w, const Rect& r, int tabOrder = 0, bool allowEdit = false,
                    bool sorted = false);
    void reset();
    int addItem(const QString& item);  // answers its index
    int deleteItem(int index);         // answers the items left, -1 for a bad index
    int selectItem(int index);         // 0 clears the choice; answers the index or -1
    int selectItem(const QString& item, int startIndex = 0);  // exact text after startIndex
    [[nodiscard]] int findItem(const QString& item, int startIndex = 0) const;  // -1: none
    [[nodiscard]] int totalItems() const { return count(); }
    [[nodiscard]] QString text(int index) const;  // item text, "" for a bad index
    [[nodiscard]] QString text() const;           // the text shown
    void setText(const QString& text);            // chooses the item with that text (or types it)
    [[nodiscard]] int selectedIndex() const { return currentIndex() + 1; }
  signals:
    void selectionchanged(int index);
    void modified();
    void getFocus();
    void loseFocus();

  protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void applyGeometry() override;

  private:
    bool sorted_;
};

class ListBox : public QListWidget, public Control {
    Q_OBJECT
  public:
    ListBox(Window* w, const Rect& r, int tabOrder = 0, bool sorted = false);
    void reset();
    int addItem(const QString& item);
    int insertItem(const QString& item, int index);
    int deleteItem(int index);  // answers the items left, -1 for a bad index
    // The first item after startIndex whose text is exactly `item`; -1 when none.
    [[nodiscard]] int findItem(const QString& item, int startIndex = 0) const;
    int selectItem(int index);
    [[nodiscard]] int totalItems() const { return count(); }
    [[nodiscard]] int selectedIndex() const { return currentRow() + 1; }
    [[nodiscard]] QString selectedItem() const;
    [[nodiscard]] QString text(int index) const;
  signals:
    void selectionchanged(int index);
    void doubleclicked(int index);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    bool sorted_;
    bool clearing_ = false;
};

class Button : public QPushButton, public Control {
    Q_OBJECT
  public:
    Button(Window* w, const Rect& r, const QString& caption, int tabOrder = 0);
    // Default (Enter) and cancel (Esc) buttons only where the window says so.
    void setDefaultButton(bool on);
    void setCancelButton(bool on);
    [[nodiscard]] bool isDefaultButton() const { return default_; }
    [[nodiscard]] bool isCancelButton() const { return cancel_; }

  private:
    bool default_ = false;
    bool cancel_ = false;
};

// Check box: `clicked` (of the button) after the operator changed the mark; setting `checked`
// in code raises nothing.
class CheckBox : public QCheckBox, public Control {
    Q_OBJECT
  public:
    CheckBox(Window* w, const Rect& r, const QString& caption, int tabOrder = 0);
    [[nodiscard]] bool checked() const { return isChecked(); }
};

// Group box: a frame with a caption; the radio buttons given it choose one among themselves.
class GroupBox : public QGroupBox, public Control {
    Q_OBJECT
  public:
    GroupBox(Window* w, const Rect& r, const QString& caption);
    ~GroupBox() override;
    [[nodiscard]] QButtonGroup* buttons() const { return group_; }

  private:
    QButtonGroup* group_;
};

// Radio button, placed in window units like every control; `group` makes it one of a set.
class RadioButton : public QRadioButton, public Control {
    Q_OBJECT
  public:
    RadioButton(Window* w, const Rect& r, const QString& caption, GroupBox* group = nullptr,
                int tabOrder = 0);
    [[nodiscard]] bool checked() const { return isChecked(); }
};

// Picture: a file scaled to the control. A missing or unreadable file leaves it empty.
class Picture : public QLabel, public Control {
    Q_OBJECT
  public:
    Picture(Window* w, const Rect& r, const QString& file = {});
    // SetPicture / PictureName: answers 1, or -1 when the file cannot be read.
    int setPictureName(const QString& file);
    [[nodiscard]] QString pictureName() const { return file_; }
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QString file_;
};

}  // namespace dulo::ui
