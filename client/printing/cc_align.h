#pragma once

// A small panel of three picture buttons for left, centred and right alignment, at most one of
// them pressed; the choice is kept in `alignv` (0 left, 1 right, 2 centred).

#include <QFrame>
#include <QLabel>

#include "runtime/ui/control.h"

namespace dulo::client {

// One picture of the panel: raised until pressed, then lowered.
class AlignPicture : public QLabel {
    Q_OBJECT
  public:
    enum class Look { Left, Center, Right };
    AlignPicture(QWidget* panel, const ui::Rect& r, Look look);
    [[nodiscard]] bool lowered() const { return frameShadow() == QFrame::Sunken; }
    void setLowered(bool on);
  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class cc_align : public QFrame, public ui::Control {
    Q_OBJECT
  public:
    cc_align(ui::Window* window, int x, int y);

    int alignv = 1;

    AlignPicture p_3{this, {160, 4, 73, 64}, AlignPicture::Look::Right};
    AlignPicture p_2{this, {82, 4, 73, 64}, AlignPicture::Look::Center};
    AlignPicture p_1{this, {5, 4, 73, 64}, AlignPicture::Look::Left};

  private:
    void choose(AlignPicture& picture, int code);
};

}  // namespace dulo::client
