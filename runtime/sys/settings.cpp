#include "runtime/sys/settings.h"

#include "runtime/sys/filefailure.h"
#include "runtime/sys/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>

namespace dulo::sys {

Settings::Settings(const QString& filePath) : path_(filePath) {}

QString Settings::value(const QString& key, const QString& fallback) const {
    const QSettings ini(path_, QSettings::IniFormat);
    const QVariant v = ini.value(key);
    return v.isValid() ? v.toString() : fallback;
}

namespace {

// The keys of an INI file with their values, as QSettings reads them.
QMap<QString, QVariant> keysOf(const QString& file) {
    const QSettings ini(file, QSettings::IniFormat);
    QMap<QString, QVariant> keys;
    for (const QString& key : ini.allKeys()) {
        keys.insert(key, ini.value(key));
    }
    return keys;
}

bool writeAll(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
}

}  // namespace

bool Settings::write(const std::vector<std::pair<QString, QString>>& values,
                     QString* failure) const {
    // QSettings puts a file of its own in place of the old one (the writer's owner, a link
    // replaced by a plain file), and on a full disk it leaves the file cut short and reports
    // success. So it edits a copy in a private folder beside the file; the copy is read back
    // (in a file of another name, which QSettings has not seen) and must hold every key as it
    // was or as it is to be; then it takes the file's place whole, as every file of the program
    // does, keeping the file's owner and link. The mode loses group and others, since the file
    // may hold a password.
    const auto failed = [&](int systemError) {
        if (failure != nullptr) {
            *failure = writeFailure(path_, systemError);
        }
        return false;
    };
    QByteArray before;
    if (QFileInfo::exists(path_)) {
        QFile old(path_);
        if (!old.open(QIODevice::ReadOnly)) {
            if (failure != nullptr) {
                *failure = readFailure(path_, errno);
            }
            return false;
        }
        before = old.readAll();
    }
    const QTemporaryDir scratch(QFileInfo(path_).absolutePath() +
                                QStringLiteral("/.settings-XXXXXX"));
    if (!scratch.isValid()) {
        return failed(errno);
    }
    const QString copy = scratch.filePath(QStringLiteral("edit.ini"));
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    errno = 0;
    if (!writeAll(copy, before)) {
        return failed(errno);
    }
    QMap<QString, QVariant> expected = keysOf(copy);
    {
        QSettings ini(copy, QSettings::IniFormat);
        for (const auto& [key, value] : values) {
            ini.setValue(key, value);
            expected.insert(key, value);
        }
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            return failed(errno);
        }
    }
    QFile edited(copy);
    if (!edited.open(QIODevice::ReadOnly)) {
        return failed(errno);
    }
    const QByteArray after = edited.readAll();
    if (!writeAll(check, after) || keysOf(check) != expected) {
        return failed(errno);
    }
    return writeWholeFile(path_, after, failure, FileAccess::OwnerOnly);
}

}  // namespace dulo::sys
