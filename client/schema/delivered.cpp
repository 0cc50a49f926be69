#include "client/schema/delivered.h"

#include "client/schema/password.h"
#include "runtime/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace dulo::schema {

namespace {

QString resourceText(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("resource %s is missing", qPrintable(name));
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString schemaScript() {
    return resourceText(QStringLiteral(":/schema.sql"));
}

const QStringList& requiredTables() {
    static const QStringList tables = [] {
        static const QRegularExpression table(QStringLiteral("CREATE TABLE (\\w+)"));
        QStringList names;
        auto it = table.globalMatch(schemaScript());
        while (it.hasNext()) {
            names << it.next().captured(1);
        }
        return names;
    }();
    return tables;
}

QString deliveredScript() {
    return resourceText(QStringLiteral(":/delivered.sql"));
}

bool createDeliveredDatabase(const QString& folder, const QString& adminPassword, QString* error) {
    if (adminPassword.isEmpty()) {
        *error = QStringLiteral("The administrator needs a password");
        return false;
    }
    const QList<db::Transaction::Statement> rows = {
        {QStringLiteral("INSERT INTO operators (op_id, op_name, op_pswd) VALUES (?, ?, ?)"),
         {kAdminId, QString::fromUtf8(kAdminName), gf_password_hash(adminPassword)}},
    };
    return db::Transaction::createDatabaseFile(QDir(folder).filePath(QStringLiteral("dulo.db")),
                                               schemaScript() + deliveredScript(), rows,
                                               error) == 0;
}

}  // namespace dulo::schema
