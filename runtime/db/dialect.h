#pragma once

// What differs between the two engines the client runs on, in one place. Statements are written
// once, in the embedded engine's words; the server edition's words are made from them here, over
// the statement's tokens, so that quoted texts and names and comments are never touched:
//
// clang-format off
//   now()                  the server's clock, as the stored datetime text
//                          ('yyyy-MM-dd HH:mm:ss.zzz')
//   x COLLATE gbk          GBK byte order of a sort key (ORDER BY); on the server the text's GBK
//                          bytes (convert_to), so a text outside GBK fails there
//   ORDER BY x [DESC]      null sorts first (last in descending order) on the embedded engine; the
//                          server is told so
//   FROM (SELECT …)        a query in FROM gets a name on the server
//   DISTINCT, ORDER BY     a DISTINCT query in GBK order, or one sorted in GBK order by an output
//     x COLLATE gbk        name, is sorted outside (SELECT * FROM (…)), by its output columns
//   … FOR UPDATE           locks the rows a transaction reads and will change; the embedded
//                          engine's transaction holds the whole database already, so it drops it
//   ? IS [NOT] NULL        a host value tested for null alone is a text on the server, where a
//                          statement is compiled once and each host value needs a type
// clang-format on
//
// Texts are stored and compared as they are on both: the server's tables keep them in varchar
// without padding, in a database of byte order ("C"), and dates and datetimes as the same
// sortable texts the embedded engine keeps.

#include <QString>

namespace dulo::db {

enum class EngineKind {
    Embedded,  // the SQLite file dulo.db of the working folder
    Server,    // PostgreSQL through ODBC
};

namespace dialect {

// The statement in the words of `kind`. Quoted texts and names are never touched.
[[nodiscard]] QString translate(EngineKind kind, const QString& sql);

// The script that makes the embedded edition's tables, in the server's words: its column types
// realised as the server's (see above); everything else is kept.
[[nodiscard]] QString serverSchema(const QString& embeddedScript);

// Result codes, as the embedded engine gives them, so that callers see one set on both.
inline constexpr int kError = -1;
inline constexpr int kBusy = -5;   // another client holds what is needed
inline constexpr int kFull = -13;  // the disk has no room for what is written
inline constexpr int kConstraint = -19;
inline constexpr int kRefused = -23;     // the server refused the user or the password
inline constexpr int kNoDatabase = -24;  // the server has no database of the name asked for

// The code of a server error from its SQLSTATE: a lock wait that ran out, a deadlock and a
// serialization failure are "busy"; a broken key or constraint a constraint error.
[[nodiscard]] int codeOfServerState(const QString& sqlState);

// Whether a statement that failed with `sqlState` is a wait the embedded engine would have
// waited out, so that running it again may succeed: a deadlock or a serialization failure (the
// server chose this client to give way). A lock wait that ran out is not: it waited its time.
[[nodiscard]] bool isWaitBroken(const QString& sqlState);

}  // namespace dialect

}  // namespace dulo::db
