/*
 * Shows a centered, title-less box holding the text its opener passes.
 */
#include "client/app/w_show_message.h"

namespace dulo::client {

w_show_message::w_show_message()
    : Window({.kind = ui::WindowKind::Popup,
              .width = 1184,
              .height = 384,
              .centered = true,
              .titleBar = false,
              .controlMenu = false}) {
    st_1.setFontSettings({QStringLiteral("宋体"), 12});
    st_1.setAlignment(ui::Alignment::Center);
}

void w_show_message::open() {
    // The passed text replaces the backup message that st_1 is created with.
    st_1.setText(ui::message().stringParm);
}

}  // namespace dulo::client
