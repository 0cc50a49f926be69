#pragma once
// The script of a test program while no test scripts its own: nobody is there to answer, so a
// box gets its default button and a response window closes without an answer, both said loudly
// on the output and never waited for.

#include "runtime/ui/messagebox.h"

namespace dulo::ui::testing {

class HeadlessScript : public DialogScript {
  public:
    int messageBox(const BoxRequest& box) override;
    void response(Window& window) override;
};

}  // namespace dulo::ui::testing
