#pragma once

// Why a file could not be written or read, in the operator's words, with what to do: the
// program says first which of its jobs failed, and puts one of these under its own sentence.

#include <QString>

namespace dulo::sys {

// Whether the system's error number of a failed write means that the disk has no room for it:
// full, over the user's quota, or past the largest file allowed.
[[nodiscard]] bool isNoRoom(int systemError);

// The file `path` that the disk had no room for.
[[nodiscard]] QString diskFull(const QString& path);

// Why `path` could not be written, from the system's error number of the failed call: a full
// disk, a folder in the way, no permission, a read-only disk, a missing folder, or the system's
// own words for anything else.
[[nodiscard]] QString writeFailure(const QString& path, int systemError);

// Why `path` could not be read.
[[nodiscard]] QString readFailure(const QString& path, int systemError);

}  // namespace dulo::sys
