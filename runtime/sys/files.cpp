#include "runtime/sys/files.h"

#include "runtime/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

namespace dulo::sys {

namespace {

struct OpenFile {
    QFile file;
    FileMode mode;
};

// Handles are process-wide, like the platform's; guarded since a worker may use files too.
struct HandleTable {
    QMutex mutex;
    std::map<int, std::unique_ptr<OpenFile>> files;
    int nextHandle = 1;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

OpenFile* lookup(int handle) {
    auto& table = handles();
    const auto it = table.files.find(handle);
    return it == table.files.end() ? nullptr : it->second.get();
}

}  // namespace

int fileOpen(const QString& path, FileMode mode) {
    auto open = std::make_unique<OpenFile>();
    open->mode = mode;
    open->file.setFileName(path);
    if (QFileInfo(path).isDir()) {
        return -1;
    }
    const auto flags =
        mode == FileMode::Read ? QIODevice::ReadOnly : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!open->file.open(flags)) {
        return -1;
    }
    auto& table = handles();
    QMutexLocker lock(&table.mutex);
    const int handle = table.nextHandle++;
    table.files.emplace(handle, std::move(open));
    return handle;
}

int fileRead(int handle, QString* line) {
    QMutexLocker lock(&handles().mutex);
    OpenFile* open = lookup(handle);
    if (open == nullptr || open->mode != FileMode::Read) {
        return -1;
    }
    if (open->file.atEnd()) {
        return -100;
    }
    QByteArray bytes = open->file.readLine();
    if (bytes.isEmpty()) {
        return open->file.error() == QFileDevice::NoError ? -100 : -1;
    }
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
    }
    if (bytes.endsWith('\r')) {
        bytes.chop(1);
    }
    *line = text::fromGbk(bytes);
    return int(bytes.size());
}

int fileWrite(int handle, const QString& line) {
    QMutexLocker lock(&handles().mutex);
    OpenFile* open = lookup(handle);
    if (open == nullptr || open->mode != FileMode::Write) {
        return -1;
    }
    if (text::firstNonGbk(line) >= 0) {
        return -1;  // a '?' in the file would read back as another text
    }
    const QByteArray bytes = text::toGbk(line);
    if (open->file.write(bytes + "\r\n") != bytes.size() + 2) {
        return -1;
    }
    return int(bytes.size());
}

int fileClose(int handle) {
    auto& table = handles();
    QMutexLocker lock(&table.mutex);
    const auto it = table.files.find(handle);
    if (it == table.files.end()) {
        return -1;
    }
    const bool flushed = it->second->mode == FileMode::Read || it->second->file.flush();
    table.files.erase(it);
    return flushed ? 1 : -1;
}

bool fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool directoryExists(const QString& path) {
    return QFileInfo(path).isDir();
}

QString currentDirectory() {
    return QDir::currentPath();
}

int fileCopy(const QString& source, const QString& target, bool replace, int* systemError) {
    int unused = 0;
    int& failed = systemError != nullptr ? *systemError : unused;
    failed = 0;
    QFile in(source);
    if (QFileInfo(source).isDir() || !in.open(QIODevice::ReadOnly)) {
        failed = errno;
        return -1;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir() || (!replace && targetInfo.exists())) {
        return -2;
    }
    // Written beside the target and renamed over it at the end, so a failed copy never leaves
    // a half-written target behind. The rename asks the folder, not the old file: a read-only
    // old copy is replaced like any other.
    QTemporaryFile out(targetInfo.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!out.open()) {
        failed = errno;
        return -2;
    }
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            failed = errno;
            return -1;
        }
        if (out.write(chunk) != chunk.size()) {
            failed = errno;
            return -2;
        }
    }
    if (!out.flush() || ::fsync(out.handle()) != 0 || !out.setPermissions(in.permissions())) {
        failed = errno;
        return -2;
    }
    if (::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(targetInfo.absoluteFilePath()).constData()) != 0) {
        failed = errno;
        return -2;
    }
    out.setAutoRemove(false);
    return 1;
}

}  // namespace dulo::sys
