#include "runtime/ui/testing/headless.h"

#include <QDebug>

#include "runtime/ui/window.h"

namespace dulo::ui::testing {

int HeadlessScript::messageBox(const BoxRequest& box) {
    qWarning().noquote() << "message box without an answer:" << box.title << "/" << box.text;
    return box.defaultButton;
}

void HeadlessScript::response(Window& window) {
    // The window is closed without an answer once this returns.
    qWarning().noquote() << "response window without a script:" << window.metaObject()->className();
}

}  // namespace dulo::ui::testing
