#include "runtime/sys/settings.h"

#include <QFile>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

namespace dulo::sys {

Settings::Settings(const QString& filePath) : path_(filePath) {}

QString Settings::value(const QString& key, const QString& fallback) const {
    const QSettings ini(path_, QSettings::IniFormat);
    const QVariant v = ini.value(key);
    return v.isValid() ? v.toString() : fallback;
}

bool Settings::write(const std::vector<std::pair<QString, QString>>& values) const {
    // Made private before anything is written into it; the writer below keeps the mode of the
    // file it replaces.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    {
        QSettings ini(path_, QSettings::IniFormat);
        for (const auto& [key, value] : values) {
            ini.setValue(key, value);
        }
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            return false;
        }
    }
    return QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace dulo::sys
