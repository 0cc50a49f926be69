#include "client/admin/all_or_nothing.h"

#include "runtime/db/work.h"

namespace dulo::client {

int runAllOrNothing(db::Transaction& sqlca,
                    const QList<std::pair<QString, db::Values>>& statements) {
    db::Work work(sqlca);
    int failed = -1;
    for (int i = 0; i < statements.size(); ++i) {
        if (sqlca.execute(statements[i].first, statements[i].second) < 0 && failed < 0) {
            failed = i;
        }
    }
    // A failed statement, or a commit the database refused, leaves nothing half done.
    if (failed < 0 && !work.commit()) {
        failed = static_cast<int>(statements.size());
    }
    return failed;
}

}  // namespace dulo::client
