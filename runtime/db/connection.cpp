/*
 * Gives each Qt database connection a program-wide unique name from an atomic counter, and keeps
 * the compiled statements of one connection. A Lease marks a statement lent while it is read, and
 * resets it when the Lease goes. The cache hands out only statements that are not lent, and
 * compiles another for the same text otherwise. Past kTexts texts the translations are forgotten
 * as a whole and the idle statements are dropped. clear() empties statements still lent, so that
 * their readers stop.
 */
#include "runtime/db/connection.h"

#include "runtime/db/sqltokens.h"

#include <QAtomicInteger>

namespace dulo::db {

namespace {

// Atomic, so names stay unique across threads; the pre-increment makes the first name end in 1.
QAtomicInteger<quint64> connectionSerial;

}  // namespace

QString newConnectionName() {
    return QStringLiteral("dulo-transaction-%1").arg(++connectionSerial);
}

Connection::~Connection() = default;

Lease::Lease(std::shared_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {
    compiled_->lent = true;
}

Lease::~Lease() {
    if (compiled_) {
        // A statement that stopped before its last row would keep its read lock and cursor.
        compiled_->reset();
        compiled_->lent = false;
    }
}

bool StatementCache::Words::savepointCommand() {
    if (!savepoint_) {
        savepoint_ = isSavepointCommand(text_);
    }
    return *savepoint_;
}

StatementCache::Words& StatementCache::translated(EngineKind kind, const QString& sql) {
    auto it = words_.find(sql);
    if (it == words_.end()) {
        // All translations go at once, not only the oldest text.
        if (words_.size() >= kTexts) {
            words_.clear();
        }
        it = words_.insert(sql, Words(dialect::translate(kind, sql)));
    }
    return *it;
}

std::shared_ptr<Compiled> StatementCache::take(const QString& text, const Compile& compile,
                                               Failure* failure) {
    auto it = compiled_.find(text);
    if (it != compiled_.end()) {
        for (const std::shared_ptr<Compiled>& c : *it) {
            if (!c->lent) {
                return c;
            }
        }
    } else {
        if (compiled_.size() >= kTexts) {
            dropIdle();
        }
        // An empty list goes in first so the new statement can be appended; a failed compile
        // erases it again.
        it = compiled_.insert(text, {});
    }
    std::shared_ptr<Compiled> c = compile(text, failure);
    if (!c) {
        if (it->isEmpty()) {
            compiled_.erase(it);
        }
        return nullptr;
    }
    it->append(c);
    return c;
}

void StatementCache::clear() {
    for (const auto& list : std::as_const(compiled_)) {
        for (const std::shared_ptr<Compiled>& c : list) {
            // Marked before drop(), so that the reader of a lent statement can tell its connection
            // went.
            c->dropped = c->lent;
            c->drop();
        }
    }
    compiled_.clear();
    words_.clear();
}

void StatementCache::dropIdle() {
    for (auto it = compiled_.begin(); it != compiled_.end();) {
        it->removeIf([](const std::shared_ptr<Compiled>& c) { return !c->lent; });
        it = it->isEmpty() ? compiled_.erase(it) : std::next(it);
    }
}

}  // namespace dulo::db
