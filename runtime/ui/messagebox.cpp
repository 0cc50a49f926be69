/*
 * Shows message boxes either through an installed DialogScript or as a QMessageBox carrying the
 * texts of buttonTexts. messageBox first normalizes the line breaks and brings the default button
 * into range, so the script and the real box get the same BoxRequest. In both paths the answer is
 * the button's position in buttonTexts, counted from 1.
 */
#include "runtime/ui/messagebox.h"

#include "runtime/view/datastore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace dulo::ui {

namespace {
// The installed script, shared by the whole program; null means real boxes.
DialogScript* g_script = nullptr;
}

QStringList buttonTexts(Buttons buttons) {
    switch (buttons) {
        case Buttons::OK:
            return {QStringLiteral("确定")};
        case Buttons::OKCancel:
            return {QStringLiteral("确定"), QStringLiteral("取消")};
        case Buttons::YesNo:
            return {QStringLiteral("是"), QStringLiteral("否")};
        case Buttons::YesNoCancel:
            return {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
        case Buttons::RetryCancel:
            return {QStringLiteral("重试"), QStringLiteral("取消")};
        case Buttons::AbortRetryIgnore:
            return {QStringLiteral("中止"), QStringLiteral("重试"), QStringLiteral("忽略")};
    }
    // Reached only for a value outside the enum's named ones.
    return {QStringLiteral("确定")};
}

int buttonCount(Buttons buttons) {
    return static_cast<int>(buttonTexts(buttons).size());
}

QString normalizeLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only a mixed pair joins into one break: "a\r\nb" and "a\n\rb" give "a\nb", "a\r\rb"
        // gives "a\n\nb", and "\n\n" stays two breaks.
        const bool pair = i + 1 < text.size() && ((c == u'\r' && text.at(i + 1) == u'\n') ||
                                                  (c == u'\n' && text.at(i + 1) == u'\r'));
        if (pair) {
            out += u'\n';
            ++i;
        } else if (c == u'\r') {
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

// Answering the former script lets a caller put it back afterwards.
DialogScript* setDialogScript(DialogScript* script) {
    DialogScript* former = g_script;
    g_script = script;
    return former;
}

DialogScript* dialogScript() {
    return g_script;
}

void showDbErrorsInBoxes() {
    // Installs a process-wide reporter in DataStore: each report becomes a stop-sign box with OK
    // alone.
    view::DataStore::setDbErrorReporter(
        [](const QString& title, const QString& text) { messageBox(title, text, Icon::StopSign); });
}

int messageBox(const QString& title, const QString& text, Icon icon, Buttons buttons,
               int defaultButton) {
    BoxRequest box{
        title, normalizeLineBreaks(text), icon, buttons,
        (defaultButton >= 1 && defaultButton <= buttonCount(buttons)) ? defaultButton : 1};
    if (g_script) {
        return g_script->messageBox(box);
    }
    // The parent is the active window, which may be null.
    QMessageBox mb(QApplication::activeWindow());
    // An empty title would show the program's name on X11: a blank one shows nothing.
    mb.setWindowTitle(box.title.isEmpty() ? QStringLiteral(" ") : box.title);
    mb.setText(box.text);
    switch (icon) {
        case Icon::None:
            mb.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            mb.setIcon(QMessageBox::Information);
            break;
        case Icon::StopSign:
            mb.setIcon(QMessageBox::Critical);
            break;
        case Icon::Exclamation:
            mb.setIcon(QMessageBox::Warning);
            break;
        case Icon::Question:
            mb.setIcon(QMessageBox::Question);
            break;
    }
    const QStringList texts = buttonTexts(buttons);
    QList<QAbstractButton*> made;
    for (int i = 0; i < texts.size(); ++i) {
        // Every button takes the accept role; the answer comes from the clicked button's position,
        // not its role.
        made.append(mb.addButton(texts.at(i), QMessageBox::AcceptRole));
    }
    // The index is in range because of the bounds check on the default above.
    mb.setDefaultButton(static_cast<QPushButton*>(made.at(box.defaultButton - 1)));
    // Esc and the close button mean Cancel where the set has one, else its last button.
    const int cancel = texts.indexOf(QStringLiteral("取消"));
    // RetryCancel finds its cancel text at index 1, so Esc answers 2; YesNo has none, so Esc
    // stands for its last button, No, answer 2.
    mb.setEscapeButton(made.at(cancel >= 0 ? cancel : texts.size() - 1));
    mb.exec();
    const int pressed = static_cast<int>(made.indexOf(mb.clickedButton()));
    // When no button of ours was clicked, the answer is that of the escape button.
    return pressed >= 0 ? pressed + 1 : (cancel >= 0 ? cancel + 1 : static_cast<int>(texts.size()));
}

}  // namespace dulo::ui
