/*
 * A panel of three AlignPicture labels. Each label paints its alignment picture once when built
 * and emits clicked when the mouse is released inside it. cc_align sends each click to choose,
 * which lowers the clicked picture, raises the other two and stores its code in alignv.
 */
#include "client/printing/cc_align.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "runtime/ui/units.h"

namespace dulo::client {

namespace {

// Four lines of text aligned as the picture says.
QPixmap alignmentImage(QSize size, AlignPicture::Look look) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    const int margin = 1;
    const int full = size.width() - 2 * margin;
    for (int i = 0; i < 4; ++i) {
        // Even lines are full width and odd lines three fifths of it. With a width of 70, full is
        // 68 and the short lines are 40 (68*3/5 = 40.8, truncated).
        const int width = i % 2 == 0 ? full : full * 3 / 5;
        int x = margin;
        if (look == AlignPicture::Look::Center) {
            x = margin + (full - width) / 2;
        } else if (look == AlignPicture::Look::Right) {
            x = margin + full - width;
        }
        // The four lines run evenly from 2 below the top margin to 2 above the bottom one. A
        // height of 60 gives y = 3, 21, 39, 57.
        const int y = margin + 2 + i * (size.height() - 2 * margin - 4) / 3;
        p.drawLine(x, y, x + width, y);
    }
    return pixmap;
}

}  // namespace

AlignPicture::AlignPicture(QWidget* panel, const ui::Rect& r, Look look) : QLabel(panel) {
    setGeometry(ui::toPixels(r));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
    // The picture is sized from contentsRect after the frame is set, so it fits inside the frame
    // border.
    setPixmap(alignmentImage(contentsRect().size(), look));
}

void AlignPicture::setLowered(bool on) {
    setFrameShadow(on ? QFrame::Sunken : QFrame::Raised);
}

void AlignPicture::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // A release counts as a click only while the pointer is still over the picture; pressing and
    // then dragging off does nothing.
    if (rect().contains(e->position().toPoint())) {
        emit clicked();
    }
}

cc_align::cc_align(ui::Window* window, int x, int y)
    : QFrame(workspaceOf(window)), ui::Control(this, window, {x, y, 242, 76}, 0) {
    setAutoFillBackground(true);
    setBackgroundColor(ui::systemColor(ui::SystemColor::ButtonFace));
    // The codes follow alignv's meaning: left 0, centred 2, right 1.
    connect(&p_1, &AlignPicture::clicked, this, [this] { choose(p_1, 0); });
    connect(&p_2, &AlignPicture::clicked, this, [this] { choose(p_2, 2); });
    connect(&p_3, &AlignPicture::clicked, this, [this] { choose(p_3, 1); });
    place();
}

// A raised picture becomes the pressed one; clicking the pressed one changes nothing.
void cc_align::choose(AlignPicture& picture, int code) {
    if (picture.lowered()) {
        return;
    }
    // Only the picture passed in ends lowered, which keeps at most one pressed.
    for (AlignPicture* p : {&p_1, &p_2, &p_3}) {
        p->setLowered(p == &picture);
    }
    alignv = code;
}

}  // namespace dulo::client
