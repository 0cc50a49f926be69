#pragma once
// The one builder of the statements Update sends: from the kind, the table, the columns, the
// row's current and fetched values and its dirty columns to SQL text with bound values. Pure,
// so every generated statement can be checked as a string.

#include <QBitArray>
#include <QString>
#include <QVariantList>
#include <QVector>

#include "runtime/view/definition.h"

namespace dulo::view {

enum class StatementKind { Insert, Update, Delete };

struct Statement {
    QString sql;          // empty: nothing to write for this row
    QVariantList values;  // bound in order to the `?` of sql
};

// INSERT writes the dirty updatable columns; UPDATE sets the dirty updatable columns and finds
// the row by its fetched key; DELETE finds the row by its fetched key.
[[nodiscard]] Statement buildStatement(StatementKind kind, const QString& table,
                                       const QList<Column>& columns,
                                       const QVector<QVariant>& current,
                                       const QVector<QVariant>& fetched, const QBitArray& dirty);

}  // namespace dulo::view
