/*
 * Holds helpers shared by the administration windows: a test of the logged-in operator against the
 * administrator's name, the initial password from dulo.ini, and a runner that puts a list of
 * statements into one manual transaction.
 */
#include "client/admin/admin_support.h"

#include <QDir>

#include "client/app/application.h"
#include "runtime/sys/settings.h"

namespace dulo::client {

bool isAdministrator() {
    // The comparison is exact, so a name that differs by case or blanks is not the administrator.
    return app().gc_current_user == kAdministrator;
}

QString initialPassword() {
    const sys::Settings ini(QDir::current().filePath(QStringLiteral("dulo.ini")));
    return ini.value(QStringLiteral("dulo/init_password"), QStringLiteral("QJV"));
}

int runAllOrNothing(db::Transaction& sqlca,
                    const QList<std::pair<QString, db::Values>>& statements) {
    // Autocommit stays off until the commit or rollback below, and is turned back on whatever the
    // outcome.
    sqlca.setAutoCommit(false);
    int failed = -1;
    for (int i = 0; i < statements.size(); ++i) {
        // The failed < 0 test keeps the first index: if statements 1 and 3 fail, the answer is 1,
        // and statement 3 still runs.
        if (sqlca.execute(statements[i].first, statements[i].second) < 0 && failed < 0) {
            failed = i;
        }
    }
    if (failed >= 0) {
        (void)sqlca.rollback();
    } else if (sqlca.commit() < 0) {
        // A commit the database refused leaves nothing half done either.
        (void)sqlca.rollback();
        // The list size is an index no statement has; three statements give 3.
        failed = static_cast<int>(statements.size());
    }
    sqlca.setAutoCommit(true);
    return failed;
}

}  // namespace dulo::client
