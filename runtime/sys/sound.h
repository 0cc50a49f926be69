#pragma once

#include <QString>

namespace dulo::sys {

// Starts playing a sound file and returns at once. Nothing is reported when the file is missing
// or cannot be played.
void playSound(const QString& path);

}  // namespace dulo::sys
