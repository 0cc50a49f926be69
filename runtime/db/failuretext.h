#pragma once

// The operator's words for the failures of the database itself, put before the engine's own
// text: what happened and what to do. The program says which of its jobs failed; these say
// why the database could not do it, the same on every box that shows a database's text.

#include "runtime/db/serverdriver.h"

#include <QString>

namespace dulo::db::failuretext {

// The label under which the engine's own words stand, on the line after the operator's
// sentence: they are a detail for the administrator, never the sentence itself.
inline const QString kEngineWords = QStringLiteral("数据库的原话:");

// `sentence`, then the engine's own words under their label (nothing when there are none).
[[nodiscard]] QString withEngineText(const QString& sentence, const QString& engineText);

// Whether the engine's code means that another client holds what a statement needs (the busy
// time ran out waiting for it).
[[nodiscard]] bool isBusy(int code);

// A statement that another client's work kept from running.
[[nodiscard]] QString busy(const QString& engineText);

// Whether the engine's code means that this client's own connection holds what a statement
// needs (a table it is still reading): no other client is involved and waiting changes nothing.
[[nodiscard]] bool isLocked(int code);

// A statement that this client's own unfinished work kept from running.
[[nodiscard]] QString locked(const QString& engineText);

// The database file `path` that could not be opened: missing, not a database, or not readable
// and writable. (One that another client keeps busy is `busy`.)
[[nodiscard]] QString fileNotOpened(const QString& path, const QString& engineText);

// A file that opens but lacks the program's tables `missing`.
[[nodiscard]] QString notTheProgramsDatabase(const QString& where, const QString& missing);

// Whether the engine's code means that the disk had no room for what a statement writes.
[[nodiscard]] bool isFull(int code);

// A statement that a full disk kept from running: the disk of the database file
// `databaseFile`, or the server's disk when it is empty.
[[nodiscard]] QString full(const QString& databaseFile, const QString& engineText);

// Any other statement that the database refused: the engine's words are all there is to say.
[[nodiscard]] QString failed(const QString& engineText);

// Whether the system's error number of a failed write means that the disk has no room for it:
// full, over the user's quota, or past the largest file allowed.
[[nodiscard]] bool isNoRoom(int systemError);

// The file `path` that the disk had no room for.
[[nodiscard]] QString diskFull(const QString& path);

// The server `host`:`port` that could not be reached or refused the login to `database`.
[[nodiscard]] QString serverNotReached(const QString& host, const QString& port,
                                       const QString& database, const QString& engineText);

// Whether the engine's text of a failed connection means that the server refused the user or
// the password.
[[nodiscard]] bool isRefused(const QString& engineText);
// The same, known first by the connection's SQLSTATE where the driver gives one, then by the
// server's words in English or in the server's Chinese.
[[nodiscard]] bool isRefused(const QString& sqlState, const QString& engineText);

// Whether a failed connection means that the server has no database of the name asked for: by
// its SQLSTATE where the driver gives one, else by the server's words in either language.
[[nodiscard]] bool isNoDatabase(const QString& sqlState, const QString& engineText);

// The server `host`:`port` that has no database named `database`. Who made the connection says
// with withAdvice which of his settings to correct.
[[nodiscard]] QString serverNoDatabase(const QString& host, const QString& port,
                                       const QString& database, const QString& engineText);

// The database file `path` in a folder that the program's user cannot write (the engine writes
// its journal beside the file). Empty when the folder can be written, and the failure has
// another cause.
[[nodiscard]] QString notWritable(const QString& path, const QString& engineText);

// The server `host`:`port` that refused `user` or his password for `database`. Who made the
// connection says with withAdvice which of his settings to correct.
[[nodiscard]] QString serverRefused(const QString& host, const QString& port,
                                    const QString& database, const QString& user,
                                    const QString& engineText);

// A text of these sentences with `advice` (what to do) after its sentence, before the engine's
// own words.
[[nodiscard]] QString withAdvice(const QString& text, const QString& advice);

// Connection values for the server that cannot make a connection (a missing or unusable pair).
[[nodiscard]] QString serverValues(const QString& what);

// What this machine lacks to reach the server (`missing` is not ServerDriver::Installed), with
// the Debian package that brings it; for ServerDriver::NoDriverFile the missing `file`.
[[nodiscard]] QString serverDriverMissing(ServerDriver missing, const QString& file = {});

}  // namespace dulo::db::failuretext
