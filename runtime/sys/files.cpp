/*
 * Keeps the runtime's numbered file handles in one process-wide table guarded by a mutex. fileOpen
 * opens a file and registers it. fileRead and fileWrite look a handle up under the lock and
 * convert between GBK bytes and text one line at a time. fileClose commits a written file and
 * drops the handle. Writes go through WholeFile, so the target changes only at a successful
 * commit, and fileCopy uses the same path for whole copies.
 */
#include "runtime/sys/files.h"

#include "runtime/sys/wholefile.h"
#include "runtime/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <sys/stat.h>
#include <cerrno>
#include <map>
#include <memory>

namespace dulo::sys {

namespace {

// Only one of file and out is used, chosen by mode.
struct OpenFile {
    QFile file;                      // read
    std::unique_ptr<WholeFile> out;  // written, put in place whole when closed
    FileMode mode;
};

// Handles are process-wide, like the platform's; guarded since a worker may use files too.
struct HandleTable {
    QMutex mutex;
    std::map<int, std::unique_ptr<OpenFile>> files;
    // Handles count up from 1 and are never reused within the run.
    int nextHandle = 1;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

// The caller must hold the table's mutex.
OpenFile* lookup(int handle) {
    auto& table = handles();
    const auto it = table.files.find(handle);
    return it == table.files.end() ? nullptr : it->second.get();
}

}  // namespace

int fileOpen(const QString& path, FileMode mode) {
    auto open = std::make_unique<OpenFile>();
    open->mode = mode;
    if (QFileInfo(path).isDir()) {
        return -1;
    }
    if (mode == FileMode::Read) {
        open->file.setFileName(path);
        if (!open->file.open(QIODevice::ReadOnly)) {
            return -1;
        }
    } else {
        open->out = std::make_unique<WholeFile>(path);
        if (!open->out->open()) {
            return -1;
        }
    }
    // The file is opened without the lock; only taking a number and inserting the entry need it.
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
    // An empty read without an error is the end of the file.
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
    // The count is taken after the line end is removed: "ab\r\n" gives 2, and an empty line gives
    // 0.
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
    if (!open->out->write(bytes + "\r\n")) {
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
    // Read handles always close with 1, while a written file is committed. The handle is erased
    // either way, so it is gone even when the commit fails.
    const bool flushed = it->second->mode == FileMode::Read || it->second->out->commit();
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
    // Writes go to the caller's variable or to a local one, so the code below need not check for
    // null.
    int& failed = systemError != nullptr ? *systemError : unused;
    failed = 0;
    QFile in(source);
    if (QFileInfo(source).isDir() || !in.open(QIODevice::ReadOnly)) {
        failed = QFileInfo(source).isDir() ? EISDIR : errno;
        return -1;
    }
    const QFileInfo targetInfo(target);
    // isSymLink also catches a link whose target is missing, which exists() reports as absent.
    // This answer leaves the error number at 0.
    if (!replace && (targetInfo.exists() || targetInfo.isSymLink())) {
        return -2;
    }
    // A replaced target keeps its owner, mode and link; a new one takes the source's mode.
    WholeFile out(target);
    struct stat st {};
    if (::fstat(in.handle(), &st) == 0) {
        out.setNewFileMode(st.st_mode);
    }
    if (!out.open()) {
        failed = out.systemError();
        return -2;
    }
    // Copies in 1 MiB chunks so a large file is never held whole in memory.
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            failed = errno;
            return -1;
        }
        if (!out.write(chunk)) {
            failed = out.systemError();
            return -2;
        }
    }
    if (!out.commit()) {
        failed = out.systemError();
        return -2;
    }
    return 1;
}

bool writeGbkLines(const QString& path, const QStringList& lines, QString* failure) {
    QByteArray bytes;
    // A line that GBK cannot hold fails before any write and leaves `failure` untouched.
    return text::gbkFileBytes(lines, &bytes) && writeWholeFile(path, bytes, failure);
}

}  // namespace dulo::sys
