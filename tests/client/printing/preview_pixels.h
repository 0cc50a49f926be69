#pragma once
// What a print preview shows, read from a grab of its window: how much of the preview's place
// is paper and how much the grey ground the pages lie on.

#include <QImage>
#include <QPoint>
#include <QRect>

#include "runtime/ui/units.h"
#include "runtime/ui/window.h"

namespace dulo::client::testing {

struct PreviewPixels {
    double paper = 0;   // share of white
    double ground = 0;  // share of the ground's grey
};

// `control` is the preview's place in its window in layout units; `shot` a grab of the window.
inline PreviewPixels previewPixels(const ui::Window& window, const QImage& shot,
                                   const ui::Rect& control) {
    const QPoint origin = window.workspace()->mapTo(window.host(), QPoint(0, 0));
    const QRect area = ui::toPixels(control).translated(origin).intersected(shot.rect());
    PreviewPixels out;
    if (area.isEmpty()) {
        return out;
    }
    int paper = 0;
    int ground = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            paper += c == qRgb(255, 255, 255) ? 1 : 0;
            ground += c == qRgb(128, 128, 128) ? 1 : 0;
        }
    }
    const double all = double(area.width()) * area.height();
    out.paper = paper / all;
    out.ground = ground / all;
    return out;
}

}  // namespace dulo::client::testing
