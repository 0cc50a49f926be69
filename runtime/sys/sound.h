#pragma once

#include <QString>

namespace dulo::sys {

// Starts playing a sound file and returns at once. Nothing is played and nothing reported when
// the file is missing, the machine has no sound device or the player fails.
void playSound(const QString& path);

// True when `devices` (the sound devices' folder) holds a playback device.
[[nodiscard]] bool hasPlaybackDevice(const QString& devices = QStringLiteral("/dev/snd"));

}  // namespace dulo::sys
