#pragma once

// One piece of work done in one transaction. Auto-commit goes off when the guard is made; the
// work is kept only by a commit() that succeeds. A guard that ends any other way (a failed
// statement, an early return, a failed commit) rolls the work back. Either way auto-commit is
// on again afterwards.
//
//     db::Work work(sqlca);
//     if (sqlca.execute(...) < 0) return false;   // rolled back
//     return work.commit();                         // kept, or rolled back when refused

#include "runtime/db/transaction.h"

namespace dulo::db {

class Work {
  public:
    // `allOrNothing`: the work stops at its first failed statement and goes back as a whole
    // (see Transaction::setAllOrNothing).
    explicit Work(Transaction& sqlca, bool allOrNothing = false) : sqlca_(sqlca) {
        sqlca_.setAutoCommit(false);
        if (allOrNothing) {
            sqlca_.setAllOrNothing(true);
        }
    }
    ~Work() { end(); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    // Keeps the work. False when the database refused the commit: then the work is rolled back
    // and sqlCode/sqlErrText tell the commit's error.
    [[nodiscard]] bool commit() {
        if (done_) {
            return false;
        }
        done_ = true;
        const bool kept = sqlca_.commit() == 0;
        if (!kept) {
            const int code = sqlca_.sqlCode();
            const QString text = sqlca_.sqlErrText();
            sqlca_.rollback();
            sqlca_.setAutoCommit(true);
            sqlca_.setError(code, text);
            return false;
        }
        sqlca_.setAutoCommit(true);
        return true;
    }

    // Drops the work now, keeping the error of the statement that failed.
    void rollback() { end(); }

  private:
    void end() {
        if (done_) {
            return;
        }
        done_ = true;
        const int code = sqlca_.sqlCode();
        const QString text = sqlca_.sqlErrText();
        sqlca_.rollback();
        sqlca_.setAutoCommit(true);
        if (code < 0) {
            sqlca_.setError(code, text);
        }
    }

    Transaction& sqlca_;
    bool done_ = false;
};

}  // namespace dulo::db
