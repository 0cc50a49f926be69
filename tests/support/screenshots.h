#pragma once
// Where a test writes the pictures of its windows.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace dulo::testing {

// The folder DULO_SCREENSHOTS names (made when missing), to look at the pictures afterwards;
// without it a temporary folder of this test program's own, gone when it ends, so that test
// programs running side by side, or by different users, never meet on a file name.
inline QString screenshotFolder() {
    const QString chosen = qEnvironmentVariable("DULO_SCREENSHOTS");
    if (!chosen.isEmpty()) {
        QDir().mkpath(chosen);
        return chosen;
    }
    static const QTemporaryDir own;
    return own.path();
}

// The path of the picture `name` (".png" added) in screenshotFolder().
inline QString screenshotPath(const QString& name) {
    return QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
}

}  // namespace dulo::testing
