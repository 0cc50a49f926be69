#include "client/admin/all_or_nothing.h"

namespace dulo::client {

int runAllOrNothing(db::Transaction& sqlca,
                    const QList<std::pair<QString, db::Values>>& statements) {
    sqlca.setAutoCommit(false);
    int failed = -1;
    for (int i = 0; i < statements.size(); ++i) {
        if (sqlca.execute(statements[i].first, statements[i].second) < 0 && failed < 0) {
            failed = i;
        }
    }
    if (failed >= 0) {
        (void)sqlca.rollback();
    } else if (sqlca.commit() < 0) {
        // A commit the database refused leaves nothing half done either.
        (void)sqlca.rollback();
        failed = static_cast<int>(statements.size());
    }
    sqlca.setAutoCommit(true);
    return failed;
}

}  // namespace dulo::client
