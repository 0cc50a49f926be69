// Retrieve: the query's rows into the primary buffer, arguments bound as values.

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

}  // namespace

namespace {
constexpr size_t kCellBatch = 64;
}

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
    std::vector<QVector<QVariant>> spare;
    const qint64 count = d->tx->select(sql, bound, [&](const db::Row& r) {
        if (r.columnCount() < n) {
            shapeOk = false;
            return false;
        }
        if (spare.empty()) {
            // Cell blocks are made a batch at a time, so that they lie side by side in memory
            // rather than between the texts of each row: a filter or sort reading a column over
            // all rows then touches half the pages.
            spare.resize(kCellBatch);
            for (auto it = spare.rbegin(); it != spare.rend(); ++it) {
                it->resize(n);
            }
        }
        RowData row;
        row.values = std::move(spare.back());
        spare.pop_back();
        row.seq = static_cast<double>(rows.size());
        for (int i = 0; i < n; ++i) {
            row.values[i] = r.value(i, types[i]);
        }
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
