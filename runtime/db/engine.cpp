#include "runtime/db/engine.h"

#include "runtime/db/value.h"
#include "runtime/text/gbk.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace dulo::db::engine {

namespace {

// Texts are compared where SQLite hands them over (UTF-16 also at odd addresses), never copied:
// a sort calls this for every comparison.
int collateUtf16(void*, int lenA, const void* a, int lenB, const void* b) {
    return text::compareGbkUtf16(a, lenA, b, lenB);
}

int collateUtf8(void*, int lenA, const void* a, int lenB, const void* b) {
    return text::compareGbkUtf8(static_cast<const char*>(a), lenA, static_cast<const char*>(b),
                                lenB);
}

// now(): the engine's local date and time, in the stored datetime form with milliseconds.
void nowFunction(sqlite3_context* context, int, sqlite3_value**) {
    const QByteArray text =
        QDateTime::currentDateTime().toString(QLatin1StringView(kDateTimeFormat)).toLatin1();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The page cache of the program's connection holds 16 MB (kSortTuning). Taken from the heap as
// it fills, every new page of it cost a page fault of its own in the statement that first read
// that much: the first posting after the login reads some 10,000 pages and took three to five
// times as long as the next one, most of it in faults (tens of microseconds each on a virtual
// machine). The engine's caches take their pages instead from one area of fixed size given to
// it before it starts, which the system may back with 2 MB pages. The area is made resident when
// it is given, at the price of a few faults where the system backs it with large pages, so that
// no read pays a fault for a cache page. It holds the program's cache and two caches of the
// engine's default size beside it (a copy's, a temporary table's); a page beyond it comes from
// the heap. It is never given back: its size bounds what the caches keep resident after their
// connections close. The sanitizer build keeps every page on the heap, where the sanitizers
// check it.
#ifndef DULO_SANITIZED
void reservePages() {
    constexpr std::size_t kLargePage = std::size_t(2) << 20;
    constexpr int kPageSize = 4096;  // the page size of the program's files
    constexpr int kPages = 4096 + 2 * 512;
    int header = 0;
    if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK) {
        return;  // the engine runs already: its pages stay on the heap
    }
    const int slot = (kPageSize + header + 7) & ~7;
    const std::size_t size = std::size_t(slot) * kPages;
    void* space = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (space == MAP_FAILED) {
        return;
    }
    auto* area = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(space) + kLargePage - 1) & ~(kLargePage - 1));
#ifdef MADV_HUGEPAGE
    madvise(area, size, MADV_HUGEPAGE);
#endif
    for (std::size_t at = 0; at < size; at += 4096) {
        area[at] = 0;
    }
    if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, area, slot, kPages) != SQLITE_OK) {
        munmap(space, size + kLargePage);
        return;
    }
    sqlite3_initialize();
}
#endif

}  // namespace

void reservePageCache() {
#ifndef DULO_SANITIZED
    static std::once_flag once;
    std::call_once(once, reservePages);
#endif
}

bool createPrivateFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(v.constData());
}

void prepareConnection(sqlite3* db, int busyTimeoutMs) {
    sqlite3_create_collation_v2(db, text::kGbkCollation, SQLITE_UTF16, nullptr, collateUtf16,
                                nullptr);
    sqlite3_create_collation_v2(db, text::kGbkCollation, SQLITE_UTF8, nullptr, collateUtf8,
                                nullptr);
    sqlite3_create_function_v2(db, "now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
}

QStringList missingTables(sqlite3* db, const QStringList& required, QString* error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt,
                           nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return {};
    }
    QSet<QString> present;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        present.insert(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
                .toLower());
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return {};
    }
    QStringList missing;
    for (const QString& table : required) {
        if (!present.contains(table.toLower())) {
            missing.append(table);
        }
    }
    return missing;
}

RawDatabase::RawDatabase(const QString& path, Mode mode, int busyTimeoutMs) {
    // A new file is readable by its owner alone (its logs take the same mode from it).
    if (mode == Create && !createPrivateFile(path) && errno != EEXIST) {
        error_ = QStringLiteral("Cannot create %1").arg(path);
        return;
    }
    reservePageCache();
    // One thread at a time uses it, as the program's own connections are used, so the engine
    // takes no lock of its own on every call (Qt opens those connections the same way).
    const int flags =
        SQLITE_OPEN_NOMUTEX |
        (mode == ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        return;
    }
    sqlite3_extended_result_codes(db_, 1);
    prepareConnection(db_, busyTimeoutMs);
    ok_ = true;
}

RawDatabase::~RawDatabase() {
    sqlite3_close_v2(db_);
}

QString RawDatabase::errorText() const {
    return ok_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : error_;
}

bool RawDatabase::exec(const QString& sql) {
    return ok_ &&
           sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool RawDatabase::exec(const QString& sql, const Values& values) {
    if (!ok_) {
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(db_, sql.utf16(), int(sql.size() * 2), &stmt, nullptr) != SQLITE_OK) {
        return false;
    }
    int index = 1;
    for (const QVariant& host : values) {
        const QVariant v = toEngine(host);
        switch (v.typeId()) {
            case QMetaType::UnknownType:
                sqlite3_bind_null(stmt, index);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
                sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            default: {
                const QString s = v.toString();
                sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
        }
        ++index;
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

QString RawDatabase::queryText(const QString& sql, bool* ok) {
    *ok = false;
    sqlite3_stmt* stmt = nullptr;
    if (!ok_ ||
        sqlite3_prepare16_v2(db_, sql.utf16(), int(sql.size() * 2), &stmt, nullptr) != SQLITE_OK) {
        return {};
    }
    QString result;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 0));
        result = text ? QString(reinterpret_cast<const QChar*>(text),
                                sqlite3_column_bytes16(stmt, 0) / 2)
                      : QString();
    }
    sqlite3_finalize(stmt);
    *ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    return result;
}

bool copyDatabase(sqlite3* from, sqlite3* to, QString* error) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) {
        *error = QString::fromUtf8(sqlite3_errmsg(to));
        return false;
    }
    // One step: the source is read in one read transaction (a consistent copy while others
    // write) and the target is written in one write transaction (all or nothing).
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

}  // namespace dulo::db::engine
