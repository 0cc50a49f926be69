// Retrieve: the query's rows into the primary buffer, arguments bound as values.

#include <QDate>

#include "runtime/db/sqltokens.h"
#include "runtime/db/transaction.h"
#include "runtime/view/datastore_p.h"

namespace dulo::view {

namespace {

// Replaces each :name of an argument by ? (outside quotes and comments) and lists the values in
// order.
bool bindArguments(const QString& sql, const QList<Argument>& args, const QVariantList& values,
                   QString* out, QVariantList* bound, QString* error) {
    out->clear();
    const db::SqlTokens tokens(sql);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != db::SqlToken::HostVariable) {
            out->append(tokens.text(i));
            continue;
        }
        const QStringView name = tokens.text(i).sliced(1);
        int k = 0;
        while (k < args.size() && args[k].name.compare(name, Qt::CaseInsensitive) != 0) {
            ++k;
        }
        if (k == args.size()) {
            *error = QStringLiteral("unknown argument :") + name.toString();
            return false;
        }
        QVariant v;
        if (!coerce(k < values.size() ? values[k] : QVariant(), args[k].type, &v)) {
            *error = QStringLiteral("argument %1 does not fit its type").arg(name);
            return false;
        }
        bound->append(v);
        out->append(QLatin1Char('?'));
    }
    return true;
}

// 'yyyy-MM-dd' as a Julian day, as a stored date is read; false for any other text, which
// then goes the long way.
template <typename Char>
bool storedDate(const Char* s, qsizetype size, qint64* julianDay) {
    if (size != 10 || s[4] != '-' || s[7] != '-') {
        return false;
    }
    int part[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8};
    const int length[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k) {
        for (int i = from[k]; i < from[k] + length[k]; ++i) {
            if (s[i] < '0' || s[i] > '9') {
                return false;
            }
            part[k] = part[k] * 10 + (s[i] - '0');
        }
    }
    const QDate date(part[0], part[1], part[2]);
    if (!date.isValid()) {
        return false;
    }
    *julianDay = date.toJulianDay();
    return true;
}

// One cell of the embedded engine into the row being built: the usual cases straight from
// the statement, the rest through the one conversion of the database layer.
void readCell(const db::Row& r, int column, db::ValueType type, CellsBuilder& cells) {
    using Stored = db::Row::Stored;
    const bool text = type == db::ValueType::Char || type == db::ValueType::LongText;
    const db::Row::Cell cell = r.cell(column);
    switch (cell.stored) {
        case Stored::Null:
            cells.setNull(column);
            return;
        case Stored::Integer:
            if (type == db::ValueType::Long) {
                cells.setLong(column, cell.integer);
                return;
            }
            break;
        case Stored::Float:
            if (type == db::ValueType::Number) {
                cells.setNumber(column, cell.real);
                return;
            }
            break;
        case Stored::Text: {
            if (!text && type != db::ValueType::Date) {
                break;
            }
            qint64 day = 0;
            if (r.utf8()) {
                const QByteArrayView bytes = cell.utf8();
                if (text) {
                    cells.setUtf8(column, bytes.data(), bytes.size());
                    return;
                }
                if (storedDate(bytes.data(), bytes.size(), &day)) {
                    cells.setDate(column, day);
                    return;
                }
            } else {
                const QStringView chars = cell.utf16();
                if (text) {
                    cells.setText(column, chars);
                    return;
                }
                if (storedDate(chars.utf16(), chars.size(), &day)) {
                    cells.setDate(column, day);
                    return;
                }
            }
            break;
        }
        case Stored::Blob:
            break;
    }
    cells.setValue(column, r.value(column, type));
}

}  // namespace

int DataStore::retrieve(const QVariantList& arguments) {
    const ViewDefinition& def = d->def;
    if (def.presentation.style == Style::Composite && def.sql.isEmpty()) {
        // A composite has no rows of its own: each nested report reads its own, with the
        // composite's arguments its report arguments name.
        d->arguments = arguments;
        int total = 0;
        for (const ViewObject& o : def.presentation.objects) {
            if (o.kind != ObjectKind::Report) {
                continue;
            }
            DataStore* child = getChild(o.name);
            QVariantList childArgs;
            for (const ReportArgument& a : o.reportArguments) {
                bool found = false;
                childArgs << RowsContext(*d, d->primary).argument(a.expression, &found);
            }
            const int n = child ? child->retrieve(childArgs) : -1;
            if (n < 0) {
                return -1;
            }
            total += n;
        }
        return total;
    }
    reset();
    d->arguments = arguments;
    if (!d->tx) {
        return d->fail({-1, QStringLiteral("The view is bound to no transaction."), def.sql});
    }
    if (arguments.size() < def.arguments.size()) {
        return d->fail({-1,
                        QStringLiteral("Retrieve needs %1 arguments, got %2.")
                            .arg(def.arguments.size())
                            .arg(arguments.size()),
                        def.sql});
    }
    QString sql;
    QVariantList bound;
    QString error;
    if (!bindArguments(def.sql, def.arguments, arguments, &sql, &bound, &error)) {
        return d->fail({-1, error, def.sql});
    }
    const int n = d->ncol();
    std::vector<db::ValueType> types;
    for (const Column& c : def.columns) {
        types.push_back(c.type);
    }
    RowList rows;
    rows.reserve(d->lastRetrieved);  // views are mostly read again with about as many rows
    bool shapeOk = true;
    CellsBuilder cells(n);
    const qint64 count = d->tx->select(sql, bound, [&](const db::Row& r) {
        if (r.columnCount() < n) {
            shapeOk = false;
            return false;
        }
        // Cells go straight into the row's block: no QVariant on the way where the engine
        // hands them over as they lie (the embedded one); the server's come as QVariants.
        for (int i = 0; i < n; ++i) {
            if (r.straight()) {
                readCell(r, i, types[i], cells);
            } else {
                cells.setValue(i, r.value(i, types[i]));
            }
        }
        RowData row;
        row.values = cells.take();
        row.seq = static_cast<double>(rows.size());
        rows.push_back(std::move(row));
        return true;
    });
    if (count < 0) {
        return d->fail({d->tx->sqlCode(), d->tx->sqlErrText(), sql});
    }
    if (!shapeOk) {
        return d->fail(
            {-1, QStringLiteral("The query gives fewer columns than the view has."), sql});
    }
    d->lastRetrieved = rows.size();
    d->primary = std::move(rows);
    d->applyFilter();
    d->applySort();
    // Drop-down views are read with their parent, once, as long as they hold nothing.
    for (const ViewObject& o : def.presentation.objects) {
        if (o.kind == ObjectKind::Column && o.edit.kind == EditKind::DropDownView) {
            DataStore* child = getChild(o.column);
            if (child && child->rowCount() == 0 && child->definition().arguments.isEmpty()) {
                child->retrieve();  // a failure is the child's own message
            }
        }
    }
    d->clampCurrentRow();
    emit resetDone();
    return rowCount();
}

}  // namespace dulo::view
