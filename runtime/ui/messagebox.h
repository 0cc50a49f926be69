#pragma once
// Message boxes and the one place where every box and every response window passes, so that a
// test can answer them and read what was shown.

#include <QString>

namespace dulo::ui {

class Window;

enum class Icon { None, Information, StopSign, Exclamation, Question };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// The box as shown: the text has its "\r\n", "\n\r" and "\r" line breaks as "\n".
struct BoxRequest {
    QString title;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::OK;
    int defaultButton = 1;
};

// MessageBox(title, text, icon, buttons, default): answers the number of the button pressed,
// counted from 1 in the order of `buttons` (OK 1; OK 1 Cancel 2; Yes 1 No 2; Yes 1 No 2
// Cancel 3; Retry 1 Cancel 2; Abort 1 Retry 2 Ignore 3). Closing the box with Esc or its control
// menu answers Cancel where there is one (else the last button, OK for OK alone).
int messageBox(const QString& title, const QString& text, Icon icon = Icon::Information,
               Buttons buttons = Buttons::OK, int defaultButton = 1);

// From now on a view without a database-error handler of its own shows the engine's text in a
// box. The application object does this when it is made; a program without one calls it.
void showDbErrorsInBoxes();

// Texts of the buttons of a set, in answer order.
[[nodiscard]] QStringList buttonTexts(Buttons buttons);
[[nodiscard]] int buttonCount(Buttons buttons);
// "\r\n", "\n\r" and a lone "\r" become "\n".
[[nodiscard]] QString normalizeLineBreaks(const QString& text);

// The scripting hook. While a script is installed every box goes to it instead of the screen,
// and every response window, once its `open` has run, is handed to it instead of waiting for the
// operator: the script answers or closes it (a window still open afterwards is closed without
// an answer).
class DialogScript {
  public:
    virtual ~DialogScript() = default;
    virtual int messageBox(const BoxRequest& box) = 0;
    virtual void response(Window& window) = 0;
};

// Installs a script (null: real boxes and real waiting). Answers the former one.
DialogScript* setDialogScript(DialogScript* script);
[[nodiscard]] DialogScript* dialogScript();

}  // namespace dulo::ui
