#pragma once

// Files put in place whole. A file is written beside its place (a temporary in the same
// folder), flushed to the disk, and renamed over the old file only when complete, so that a
// write that fails (a full disk) leaves the old file byte for byte and no temporary behind.
// The new file keeps what the old one had: its owner and group (where the system lets the
// program give them; a program run by root gives them back to the old file's owner), its mode,
// and a symbolic link (the link's target is replaced; the link stays).

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace dulo::sys {

// Who may read the new file.
enum class FileAccess {
    Kept,       // as the old file; a new file as any new file (0666 less the umask)
    OwnerOnly,  // as the old file, without anything for group and others; a new file 0600
};

class WholeFile {
  public:
    explicit WholeFile(const QString& path, FileAccess access = FileAccess::Kept);
    ~WholeFile();  // an unfinished write is taken away, the old file left as it was
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // The mode of a new file where there is no old one (a copy takes its source's).
    void setNewFileMode(mode_t mode);
    // The mode of the new file whatever the old one had (a file given back its former mode).
    void setMode(mode_t mode);

    // Makes the temporary. False, with the cause set, when it cannot be made or a folder stands
    // in the file's place.
    [[nodiscard]] bool open();
    // Appends to the temporary.
    [[nodiscard]] bool write(const QByteArray& bytes);
    // The temporary's name, for a writer that writes a file by its name (it must write into
    // that file, not put another one in its place). Empty before open().
    [[nodiscard]] QString temporaryPath() const { return temporary_; }
    // Such a writer failed: `systemError` is its error number, 0 when it gives none.
    void fail(int systemError);

    // Flushes the temporary to the disk and gives it the old file's owner, group and mode.
    [[nodiscard]] bool finish();
    // finish(), then the temporary takes the file's place. Files written together are each
    // finished before the first is put in place, so that a full disk leaves them all as they
    // were.
    [[nodiscard]] bool commit();

    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] int systemError() const { return systemError_; }
    // Why the file was not written (filefailure.h), empty while nothing failed.
    [[nodiscard]] QString failure() const;

  private:
    bool failWith(int systemError);
    void removeTemporary();

    QString path_;    // as given
    QString target_;  // the file that is replaced: `path_`, or the end of its links
    FileAccess access_;
    bool hasNewFileMode_ = false;
    mode_t newFileMode_ = 0;
    bool hasMode_ = false;
    mode_t mode_ = 0;
    bool hasOld_ = false;
    uid_t oldOwner_ = 0;
    gid_t oldGroup_ = 0;
    mode_t oldMode_ = 0;
    QString temporary_;
    int fd_ = -1;
    bool finished_ = false;
    bool committed_ = false;
    bool failed_ = false;
    int systemError_ = 0;
};

// Writes `bytes` as the whole content of `path`. False with `failure` (optional) set to the
// cause; the old file is then as it was.
[[nodiscard]] bool writeWholeFile(const QString& path, const QByteArray& bytes,
                                  QString* failure = nullptr, FileAccess access = FileAccess::Kept);

}  // namespace dulo::sys
