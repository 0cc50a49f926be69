#pragma once
// The application object: `open` at start, `close` after the last window, HALT at once.

#include <QObject>

class QEventLoop;

namespace dulo::ui {

class Application : public QObject {
    Q_OBJECT
  public:
    Application();
    ~Application() override;

    // Events. `open` opens the first window(s); `close` runs when the last window has closed.
    virtual void open() {}
    virtual void close() {}

    // Runs `open`, then the event loop until the last window closes or `halt` is called, then
    // `close` (not after a halt). Answers the exit code.
    int run();
    // HALT: ends at once. Every open window goes without its closequery and close events, and the
    // application's `close` does not run.
    void halt(int exitCode = 0);
    [[nodiscard]] bool halted() const { return halted_; }

    // The running application object, or null.
    [[nodiscard]] static Application* current();

  private:
    bool halted_ = false;
    QEventLoop* loop_ = nullptr;
    int exitCode_ = 0;
};

// Qt's own texts (a text field's edit menu, the printer and folder dialogs, standard buttons) in
// Chinese like the rest of the program, whatever language the desktop runs in: installs Qt's
// Chinese translation into the running QApplication. Every program calls it right after making
// its QApplication. Answers false, with a warning that names the file, when it is not installed.
bool translateQtTexts();

}  // namespace dulo::ui
