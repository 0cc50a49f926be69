#pragma once
// File facts that tests compare.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace dulo::testing {

// The permission bits of a file as a number (0600: the owner reads and writes, nobody else
// does), or -1 when it is missing.
inline int fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace dulo::testing
