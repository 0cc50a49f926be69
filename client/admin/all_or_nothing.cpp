#include "client/admin/all_or_nothing.h"

#include "runtime/db/work.h"

namespace dulo::client {

int runAllOrNothing(db::Transaction& sqlca, const QList<Step>& steps) {
    db::Work work(sqlca);
    int failed = -1;
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i](sqlca) < 0 && failed < 0) {
            failed = i;
        }
    }
    // A failed step, or a commit the database refused, leaves nothing half done.
    if (failed < 0 && !work.commit()) {
        failed = static_cast<int>(steps.size());
    }
    return failed;
}

}  // namespace dulo::client
