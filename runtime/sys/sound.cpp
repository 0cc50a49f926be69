#include "runtime/sys/sound.h"

#include "runtime/sys/files.h"

#include <QDir>
#include <QProcess>

namespace dulo::sys {

bool hasPlaybackDevice(const QString& devices) {
    // ALSA names its playback devices pcmC<card>D<device>p.
    return !QDir(devices)
                .entryList({QStringLiteral("pcmC*D*p")}, QDir::System | QDir::Files)
                .isEmpty();
}

void playSound(const QString& path) {
    if (!fileExists(path) || !hasPlaybackDevice()) {
        return;
    }
    // A detached player outlives nothing of ours and never blocks the caller; what it says
    // goes nowhere, so a start never writes on the operator's terminal.
    QProcess player;
    player.setProgram(QStringLiteral("aplay"));
    player.setArguments({QStringLiteral("-q"), path});
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    player.startDetached();
}

}  // namespace dulo::sys
