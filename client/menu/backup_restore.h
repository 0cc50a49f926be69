#pragma once
// Backup and restore of the working database: one backup generation in ./backup, which must
// exist. The database is the one file dulo.db; its write-ahead log belongs to the engine and
// is part of every copy. Copies go through the engine, so a copy is never torn, even while
// another client works, and a restore takes only a sound database of this system.

#include "client/settings/settings.h"

#include <QString>

#include <functional>

namespace dulo::ui {
class Window;
}

namespace dulo::client {

class Application;

// The copies: 1 when copied, -1 when the source cannot be read (a restore: or is no sound
// database of this system), -2 when the target cannot be written. A failed copy leaves its
// target as it was; with -2 `noRoom` (optional) tells whether the target's disk had no room.
int copyDatabaseToBackup(const QString& ydbname, const QString& bdbname, bool* noRoom = nullptr);
int copyBackupToDatabase(const QString& bdbname, const QString& ydbname, bool* noRoom = nullptr);

// The network edition's copies, with the server's own tools (pg_dump, pg_restore) into and
// from one archive file; the password reaches them in their environment only. Answers as the
// file copies: 1, -1 (the server or the archive cannot be read, or the archive is no database
// of this system), -2 (the archive or the server cannot be written). A backup replaces its
// archive only when complete; a restore is all or nothing.
int dumpServerToBackup(const ServerSettings& server, const QString& password,
                       const QString& archive);
int restoreServerFromBackup(const ServerSettings& server, const QString& password,
                            const QString& archive);

// Runs `copy` on a worker thread while the please-wait box `box` (opened, or null) stands, then
// closes the box and answers what the copy answers. The box is modal meanwhile, so the operator
// cannot use the frame, and the event loop keeps running, so the box is painted and stays
// painted however long the copy takes.
int copyWhileWaiting(ui::Window* box, const std::function<int()>& copy);

// The commands of the menu: question, please-wait box, disconnect, copy, result, reconnect.
void databaseBackup(Application& app);
void databaseRestore(Application& app);

}  // namespace dulo::client
