#pragma once
// Statements that take effect together or not at all.

#include <QList>
#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

#include "runtime/db/transaction.h"

namespace dulo::client {

// One step of the batch: a statement with its host values, or a function that runs statements
// of its own and answers the code of the first that failed (0 or negative).
class Step {
  public:
    Step(QString sql, db::Values values = {})
        : run_([sql = std::move(sql), values = std::move(values)](db::Transaction& sqlca) {
              return sqlca.execute(sql, values);
          }) {}
    template <typename F>
    requires std::is_invocable_r_v<int, F, db::Transaction&> Step(F run) : run_(std::move(run)) {}

    int operator()(db::Transaction& sqlca) const { return run_(sqlca); }

  private:
    std::function<int(db::Transaction&)> run_;
};

// Runs every step, in order, in one transaction: all of them take effect or none does. Every
// step runs even after one has failed. Answers the index of the first step that failed, of the
// list's size when the commit failed, or -1 when everything was committed.
[[nodiscard]] int runAllOrNothing(db::Transaction& sqlca, const QList<Step>& steps);

}  // namespace dulo::client
