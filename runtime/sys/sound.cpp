#include "runtime/sys/sound.h"

#include "runtime/sys/files.h"

#include <QProcess>

namespace dulo::sys {

void playSound(const QString& path) {
    if (!fileExists(path)) {
        return;
    }
    // A detached player outlives nothing of ours and never blocks the caller.
    QProcess::startDetached(QStringLiteral("aplay"), {QStringLiteral("-q"), path});
}

}  // namespace dulo::sys
