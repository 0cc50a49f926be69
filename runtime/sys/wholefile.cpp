#include "runtime/sys/wholefile.h"

#include "runtime/sys/filefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace dulo::sys {

namespace {

QByteArray nameOf(const QString& path) {
    return QFile::encodeName(path);
}

// The file a write to `path` reaches: the end of its chain of symbolic links (which need not
// exist yet), or `path` itself. 0, or ELOOP for a chain that never ends.
int followLinks(const QString& path, QString* target) {
    QString at = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        QByteArray buffer(4096, '\0');
        const ssize_t n = ::readlink(nameOf(at).constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            *target = at;
            return 0;  // no link (or nothing at all): the file itself
        }
        buffer.truncate(n);
        at = QFileInfo(QFileInfo(at).absolutePath(), QFile::decodeName(buffer)).absoluteFilePath();
    }
    return ELOOP;
}

}  // namespace

WholeFile::WholeFile(const QString& path, FileAccess access) : path_(path), access_(access) {}

WholeFile::~WholeFile() {
    if (!committed_) {
        removeTemporary();
    }
}

void WholeFile::setNewFileMode(mode_t mode) {
    hasNewFileMode_ = true;
    newFileMode_ = mode & 07777;
}

void WholeFile::setMode(mode_t mode) {
    hasMode_ = true;
    mode_ = mode & 07777;
}

bool WholeFile::failWith(int systemError) {
    failed_ = true;
    systemError_ = systemError;
    removeTemporary();
    return false;
}

void WholeFile::fail(int systemError) {
    failWith(systemError);
}

void WholeFile::removeTemporary() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(nameOf(temporary_).constData());
        temporary_.clear();
    }
}

bool WholeFile::open() {
    if (const int loop = followLinks(path_, &target_); loop != 0) {
        target_ = QFileInfo(path_).absoluteFilePath();
        return failWith(loop);
    }
    struct stat old {};
    if (::stat(nameOf(target_).constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            return failWith(EISDIR);
        }
        hasOld_ = true;
        oldOwner_ = old.st_uid;
        oldGroup_ = old.st_gid;
        oldMode_ = old.st_mode & 07777;
    }
    // Nobody else reads what is not yet in place when the file is to be private or takes a
    // mode of its own at the end; otherwise it is made as any new file is.
    const bool modeLater =
        hasOld_ || hasNewFileMode_ || hasMode_ || access_ == FileAccess::OwnerOnly;
    const QFileInfo target(target_);
    for (int tries = 0; tries < 100; ++tries) {
        const QString name = target.absoluteDir().filePath(
            QStringLiteral(".%1.new-%2")
                .arg(target.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        fd_ = ::open(nameOf(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     modeLater ? S_IRUSR | S_IWUSR : 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST) {
            return failWith(errno);
        }
    }
    return failWith(EEXIST);
}

bool WholeFile::write(const QByteArray& bytes) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failWith(errno);
        }
        at += n;
        left -= n;
    }
    return true;
}

bool WholeFile::finish() {
    if (finished_) {
        return true;
    }
    if (fd_ < 0 || failed_) {
        return false;
    }
    if (::fsync(fd_) != 0) {
        return failWith(errno);
    }
    mode_t mode = 0;
    bool setMode = true;
    if (hasOld_) {
        // Owner first: giving a file away may clear bits of its mode. Where the system refuses
        // the owner (another user's file), the group is still tried; the file then belongs to
        // whoever writes it, as any file he writes.
        struct stat now {};
        if (::fstat(fd_, &now) == 0 && (now.st_uid != oldOwner_ || now.st_gid != oldGroup_) &&
            ::fchown(fd_, oldOwner_, oldGroup_) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd_, uid_t(-1), oldGroup_);
        }
        mode = oldMode_;
    } else if (hasNewFileMode_) {
        mode = newFileMode_;
    } else {
        setMode = access_ == FileAccess::OwnerOnly;
        mode = S_IRUSR | S_IWUSR;
    }
    if (access_ == FileAccess::OwnerOnly) {
        mode &= ~mode_t(077);
    }
    if (hasMode_) {
        setMode = true;
        mode = mode_;
    }
    if (setMode && ::fchmod(fd_, mode) != 0) {
        return failWith(errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return failWith(errno);
    }
    finished_ = true;
    return true;
}

bool WholeFile::commit() {
    if (committed_) {
        return true;
    }
    if (!finish()) {
        return false;
    }
    if (::rename(nameOf(temporary_).constData(), nameOf(target_).constData()) != 0) {
        return failWith(errno);
    }
    committed_ = true;
    temporary_.clear();
    // The new name itself reaches the disk, so that a power cut does not bring the old file
    // back after the program said it was written.
    const int folder =
        ::open(nameOf(QFileInfo(target_).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

QString WholeFile::failure() const {
    if (!failed_) {
        return QString();
    }
    return writeFailure(target_.isEmpty() ? path_ : target_, systemError_);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* failure,
                    FileAccess access) {
    WholeFile file(path, access);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && failure != nullptr) {
        *failure = file.failure();
    }
    return written;
}

}  // namespace dulo::sys
