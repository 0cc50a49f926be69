/*
 * Turns one row's change into parameterised SQL. Identifiers are double-quoted, and values never
 * enter the text but go to Statement::values in the order of the question marks. INSERT and UPDATE
 * take the columns that are both updatable and dirty. UPDATE and DELETE then append a WHERE on
 * every key column, matched against the fetched values.
 */
#include "runtime/view/statement.h"

#include <QStringList>

namespace dulo::view {

namespace {

// Inner quotes are doubled: the name a"b comes out as "a""b".
QString quoted(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A column beyond the values given binds as a null QVariant.
QVariant at(const QVector<QVariant>& values, int i) {
    return i < values.size() ? values[i] : QVariant();
}

// "k1" = ? AND "k2" = ? over the fetched key values.
void whereKey(const QList<Column>& columns, const QVector<QVariant>& fetched, Statement& s) {
    QStringList terms;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].key) {
            terms << quoted(columns[i].dbName) + QStringLiteral(" = ?");
            s.values << at(fetched, i);
        }
    }
    s.sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

}  // namespace

Statement buildStatement(StatementKind kind, const QString& table, const QList<Column>& columns,
                         const QVector<QVariant>& current, const QVector<QVariant>& fetched,
                         const QBitArray& dirty) {
    Statement s;
    // A dirty array shorter than the column list counts its missing columns as clean.
    auto written = [&](int i) {
        return columns[i].updatable && i < dirty.size() && dirty.testBit(i);
    };
    switch (kind) {
        case StatementKind::Insert: {
            QStringList names;
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i) {
                if (written(i)) {
                    names << quoted(columns[i].dbName);
                    marks << QStringLiteral("?");
                    s.values << at(current, i);
                }
            }
            if (names.isEmpty()) {
                // Nothing to write: the empty Statement tells the caller to skip the row.
                return {};
            }
            s.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quoted(table), names.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", ")));
            return s;
        }
        case StatementKind::Update: {
            QStringList sets;
            for (int i = 0; i < columns.size(); ++i) {
                if (written(i)) {
                    sets << quoted(columns[i].dbName) + QStringLiteral(" = ?");
                    s.values << at(current, i);
                }
            }
            if (sets.isEmpty()) {
                return {};
            }
            s.sql = QStringLiteral("UPDATE %1 SET %2")
                        .arg(quoted(table), sets.join(QStringLiteral(", ")));
            // Key values come after the SET values, matching the order of the question marks.
            whereKey(columns, fetched, s);
            return s;
        }
        case StatementKind::Delete:
            // DELETE ignores the dirty bits and the current values.
            s.sql = QStringLiteral("DELETE FROM %1").arg(quoted(table));
            whereKey(columns, fetched, s);
            return s;
    }
    return {};
}

}  // namespace dulo::view
