#pragma once
// The database work of the login and the frame: the password test over the operators of a
// name, the server time, the online records with their heartbeat and logout, the repair of
// bills that clients left open, and the last-operator file.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace dulo::db {
class Transaction;
}

namespace dulo::client {

struct OperatorMatch {
    long opId = 0;
    bool plainPassword = false;  // the stored value is still the typed text
};

// The operator of that name whose stored password `password` matches, lowest op_id first.
[[nodiscard]] std::optional<OperatorMatch> matchOperator(db::Transaction& sqlca,
                                                         const QString& name,
                                                         const QString& password);

// Replaces the operator's plain stored password by its hashed form. A failure leaves the plain
// value for a later login.
void hashPlainPassword(db::Transaction& sqlca, long opId, const QString& password);

// Writes the server's clock into work_date of system_status and reads it back: the time that
// every client agrees on. Invalid when it cannot be written or read (sqlca tells why).
[[nodiscard]] QDateTime stampServerTime(db::Transaction& sqlca);

// An open online record is alive while fewer than 10 whole seconds lie between its last
// heartbeat and the login time (a heartbeat after the login time counts as alive); an empty
// time on either side is not alive.
[[nodiscard]] bool isAlive(const QDateTime& currDt, const QDateTime& loginTime);

// Gives bills that clients left open their resting states again, in one transaction: posted
// bills copied back for viewing become posted bills (their copies deleted), bills open in a
// bill window become pending. False after an error, with everything rolled back.
[[nodiscard]] bool repairInterruptedBills(db::Transaction& sqlca);

struct OnlineRecord {
    long id = 0;
    long opId = 0;
};

// The open online records, lowest id first: those without a logout time whose operator
// exists.
[[nodiscard]] std::vector<OnlineRecord> openOnlineRecords(db::Transaction& sqlca);

// The last heartbeat of an online record (invalid when none).
[[nodiscard]] QDateTime onlineHeartbeat(db::Transaction& sqlca, long opId, long id);

// Inserts the login's online record with the next free number, taken in the same statement.
// Answers that number, or 0 when the insert failed (sqlca holds the error).
[[nodiscard]] long insertOnlineRecord(db::Transaction& sqlca, long opId,
                                      const QDateTime& loginTime);

// How long a heartbeat waits for another client's write lock before it skips the tick.
inline constexpr int kHeartbeatWaitMs = 250;

// The frame's heartbeat: the server time into system_status, then into the record's curr_dt.
// A tick that cannot write within `waitMs` (another client holds the write lock) skips, as one
// without a connection does; the next tick tries again. The connection's own busy time is
// kept for every other statement.
void heartbeat(db::Transaction& sqlca, long opId, long onlineId, int waitMs = kHeartbeatWaitMs);

// Sets the record's logout time to its last heartbeat. Answers sqlca's code.
int logout(db::Transaction& sqlca, long opId, long onlineId);

// The first line of the last-operator file, or "" when it cannot be read.
[[nodiscard]] QString readLastOperator(const QString& path);
// Replaces the file with the name; a file that cannot be written is left alone.
void writeLastOperator(const QString& path, const QString& name);

}  // namespace dulo::client
