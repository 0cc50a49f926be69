#pragma once

#include <QImage>

namespace dulo::start {

// The launcher's picture, 402 x 271 pixels at 24 bits: a red and a green ribbon curving across
// a pale ground, no text. Drawn here, so the program needs no file beside it.
[[nodiscard]] QImage ribbonPicture();

}  // namespace dulo::start
