#include "runtime/db/server.h"

#include "runtime/db/transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace dulo::db::server {

namespace {

// The ODBC handle inside a driver's QVariant (statement or connection), or nullptr.
SQLHANDLE handleIn(const QVariant& v) {
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "SQLHANDLE") != 0 && qstrcmp(v.typeName(), "void*") != 0)) {
        return nullptr;
    }
    return *static_cast<const SQLHANDLE*>(v.constData());
}

QString stateOf(SQLSMALLINT type, SQLHANDLE handle) {
    if (handle == nullptr) {
        return {};
    }
    // The first record that names a state; the driver may put a general one after it.
    for (SQLSMALLINT record = 1; record < 10; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[8] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecA(type, handle, record, state, &native, message,
                                            SQLSMALLINT(sizeof message), &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
        const QString s = QString::fromLatin1(reinterpret_cast<const char*>(state), 5);
        if (!s.startsWith(QLatin1String("01")) && s != QLatin1String("00000")) {
            return s;
        }
    }
    return {};
}

}  // namespace

int callBoundMs(int busyMs) {
    return std::max(busyMs, 0) + 1000;
}

QString sqlStateOf(const QSqlQuery& query) {
    return query.result() ? stateOf(SQL_HANDLE_STMT, handleIn(query.result()->handle()))
                          : QString();
}

QString sqlStateOf(const QSqlDatabase& db) {
    return db.driver() ? stateOf(SQL_HANDLE_DBC, handleIn(db.driver()->handle())) : QString();
}

QStringList missingTables(const QSqlDatabase& db, const QStringList& required, QString* error) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                   "table_schema = current_schema()"))) {
        *error = query.lastError().text();
        return {};
    }
    QSet<QString> present;
    while (query.next()) {
        present.insert(query.value(0).toString().toLower());
    }
    QStringList missing;
    for (const QString& table : required) {
        if (!present.contains(table.toLower())) {
            missing.append(table);
        }
    }
    return missing;
}

// --- Watchdog ---

namespace {

// Whether the socket is connected to a peer, as the connection's socket is.
bool connected(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace

struct Watchdog::State {
    using Clock = std::chrono::steady_clock;

    int fd = -1;
    // The socket itself, by its inode: another socket that takes the same number later is
    // another file. One call tells it, where its two ends would take two: it is asked before
    // every statement.
    dev_t device = 0;
    ino_t inode = 0;

    std::mutex mutex;
    std::condition_variable wake;
    bool armed = false;
    bool timing = false;  // the thread waits for a deadline: `waitingUntil`
    Clock::time_point waitingUntil;
    bool stop = false;
    Clock::time_point deadline;
    std::atomic<bool> fired{false};
    std::thread thread;

    // The watched socket, while it is still the connection's own.
    bool stillOurs() const {
        struct stat st {};
        return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == device &&
               st.st_ino == inode;
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            if (!armed) {
                timing = false;
                wake.wait(lock);
                continue;
            }
            timing = true;
            waitingUntil = deadline;
            if (wake.wait_until(lock, waitingUntil) == std::cv_status::timeout && armed &&
                Clock::now() >= deadline) {
                armed = false;
                // The call blocked on this socket returns at once, as if the server had
                // closed it; the server sees the connection end when it runs again.
                if (stillOurs()) {
                    ::shutdown(fd, SHUT_RDWR);
                }
                fired = true;
            }
        }
    }
};

QSet<int> Watchdog::openSockets() {
    QSet<int> sockets;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return sockets;
    }
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat st {};
        if (end != entry->d_name && *end == '\0' && fd != own && fstat(int(fd), &st) == 0 &&
            S_ISSOCK(st.st_mode)) {
            sockets.insert(int(fd));
        }
    }
    closedir(dir);
    return sockets;
}

Watchdog::Watchdog() : d(std::make_unique<State>()) {}

Watchdog::~Watchdog() {
    if (d->thread.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(d->mutex);
            d->stop = true;
        }
        d->wake.notify_one();
        d->thread.join();
    }
}

bool Watchdog::attach(const QSet<int>& before) {
    int found = -1;
    for (const int fd : openSockets()) {
        if (before.contains(fd) || !connected(fd)) {
            continue;
        }
        if (found >= 0) {
            return false;  // more than one: which is the connection's cannot be told
        }
        found = fd;
    }
    struct stat st {};
    if (found < 0 || d->thread.joinable() || fstat(found, &st) != 0) {
        return false;
    }
    d->fd = found;
    d->device = st.st_dev;
    d->inode = st.st_ino;
    d->thread = std::thread([state = d.get()] { state->run(); });
    return true;
}

bool Watchdog::attached() const {
    return d->fd >= 0;
}

Watchdog::Call::Call(Watchdog* dog, int ms) : dog_(dog && dog->attached() ? dog : nullptr) {
    if (dog_ == nullptr) {
        return;
    }
    State& s = *dog_->d;
    s.fired = false;
    bool notify = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.deadline = State::Clock::now() + std::chrono::milliseconds(ms);
        s.armed = true;
        // A thread waiting for an earlier deadline finds the new one when it wakes.
        notify = !s.timing || s.deadline < s.waitingUntil;
    }
    if (notify) {
        s.wake.notify_one();
    }
}

Watchdog::Call::~Call() {
    if (dog_ != nullptr) {
        const std::lock_guard<std::mutex> lock(dog_->d->mutex);
        dog_->d->armed = false;
    }
}

bool Watchdog::fired() const {
    return d->fired;
}

bool Watchdog::closedByServer() const {
    if (!attached()) {
        return false;
    }
    if (!d->stillOurs()) {
        return true;  // the driver has closed it: the connection is gone
    }
    pollfd p{d->fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace dulo::db::server
