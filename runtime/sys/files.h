#pragma once

// The runtime's file functions, with their classic answers. Files are GBK text in lines.

#include <QString>
#include <QStringList>

namespace dulo::sys {

enum class FileMode {
    Read,   // an existing file, line by line
    Write,  // replaces the file (creates it when missing), line by line: the lines take the
            // file's place whole when it is closed (wholefile.h), never before
};

// A handle (1 or more) or -1 when the file cannot be opened.
[[nodiscard]] int fileOpen(const QString& path, FileMode mode);

// Reads the next line into *line (without its CR LF or LF). Answers the GBK bytes read, 0 for an
// empty line, -100 at the end of the file and -1 on an error (bad handle, a handle open for
// writing, a read error); *line is left unchanged unless a line was read.
int fileRead(int handle, QString* line);

// Writes one line and its CR LF. Answers the GBK bytes of the text written (without the line
// end) or -1; -1 also, with nothing written, for a text that GBK cannot hold.
int fileWrite(int handle, const QString& line);

// 1, or -1 for a handle that is not open (or a write that could not be completed: the old file
// is then as it was).
int fileClose(int handle);

[[nodiscard]] bool fileExists(const QString& path);  // a file, not a folder
[[nodiscard]] bool directoryExists(const QString& path);
[[nodiscard]] QString currentDirectory();

// Copies a file: 1 copied; -1 the source cannot be read; -2 the target cannot be written, or it
// exists and replace is false. The target is replaced whole or not at all, and keeps its owner,
// mode and link (wholefile.h); a new target takes the source's mode. `systemError`, when
// given, gets the system's error number of the failed call (ENOSPC: the disk is full), 0 when
// there was none.
int fileCopy(const QString& source, const QString& target, bool replace,
             int* systemError = nullptr);

// Writes `lines` as a GBK text file, every line ended by CR LF, in the place of `path`, whole
// (wholefile.h). False, and the file as it was, when a line holds a character that GBK cannot
// hold (`failure` is then left empty: the caller knows its lines) or when the file cannot be
// written (`failure`, optional, gets the cause).
[[nodiscard]] bool writeGbkLines(const QString& path, const QStringList& lines,
                                 QString* failure = nullptr);

}  // namespace dulo::sys
