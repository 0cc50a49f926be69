#pragma once
// The MDI frame: runs the login, then carries the title, the 2-second heartbeat, the background
// sheet, the extra-field captions and the main menu with the administrator's items gated.
// Closing it records the logout and the last operator.

#include <QString>
#include <memory>

#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace dulo::client {

class w_main_window : public ui::Window {
    Q_OBJECT
  public:
    w_main_window();
    ~w_main_window() override;

    // The login's answer.
    QString prm = QStringLiteral("");

    // The items only the administrator may use; disabled for every other operator.
    static const QStringList& administratorItems();

    // The heartbeat, every 2 seconds.
    void timer() override;

  protected:
    void open() override;
    int closequery() override;
    void close() override;

  private:
    std::unique_ptr<ui::Menu> menu_;
};

}  // namespace dulo::client
