// Update: the changed rows written back by key, all or nothing.

#include "runtime/db/transaction.h"
#include "runtime/text/gbk.h"
#include "runtime/view/datastore_p.h"
#include "runtime/view/statement.h"

namespace dulo::view {

// Builds every statement before sending any: first deletes of fetched rows, then inserts and
// updates of modified Primary and Filter rows, in buffer order. All of them run inside one
// savepoint of the bound transaction. The first failure rolls back to it and reports the row
// through fail; success settles all rows and returns 1.
int DataStore::update() {
    const ViewDefinition& def = d->def;
    if (!def.hasUpdateTable()) {
        return d->fail({-1, QStringLiteral("The view has no update table."), {}});
    }
    if (!d->tx) {
        return d->fail({-1, QStringLiteral("The view is bound to no transaction."), {}});
    }
    struct Pending {
        Statement statement;
        StatementKind kind;
        Buffer buffer;
        int row;
    };
    std::vector<Pending> work;
    for (size_t i = 0; i < d->deleted.size(); ++i) {
        const RowData& r = d->deleted[i];
        // A new row that was deleted never reached the database, so it needs no DELETE.
        if (!r.isNew) {
            work.push_back(
                {buildStatement(StatementKind::Delete, def.update.table, def.columns,
                                r.values.toVariants(), r.original().toVariants(), r.dirtyBits()),
                 StatementKind::Delete, Buffer::Delete, static_cast<int>(i) + 1});
        }
    }
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        const RowList& list = d->rows(b);
        for (size_t i = 0; i < list.size(); ++i) {
            const RowData& r = list[i];
            if (!r.modified) {
                continue;
            }
            const StatementKind kind = r.isNew ? StatementKind::Insert : StatementKind::Update;
            Statement s = buildStatement(kind, def.update.table, def.columns, r.values.toVariants(),
                                         r.original().toVariants(), r.dirtyBits());
            if (s.sql.isEmpty()) {
                continue;
            }
            // Byte widths are checked before the database sees anything.
            for (int c = 0; c < d->ncol(); ++c) {
                const Column& col = def.columns[c];
                // Only dirty, updatable Char columns with a positive width are measured, by
                // gbkWidth: with width 10, a text whose gbkWidth is 11 stops the whole update.
                if (col.type == ColumnType::Char && col.width > 0 && r.isDirty(c) &&
                    col.updatable && text::gbkWidth(r.values.value(c).toString()) > col.width) {
                    return d->fail(
                        {-1,
                         QStringLiteral("Value too long for column %1 (%2 bytes at most).")
                             .arg(col.name)
                             .arg(col.width),
                         s.sql, b, static_cast<int>(i) + 1});
                }
            }
            // Rows are reported 1-based within their buffer.
            work.push_back({std::move(s), kind, b, static_cast<int>(i) + 1});
        }
    }
    if (work.empty()) {
        // Nothing to send: success without opening a savepoint or settling any row.
        return 1;
    }
    db::Transaction& tx = *d->tx;
    static const QString savepoint = QStringLiteral("dulo_view_update");
    // The savepoint lets a failure undo only this update's statements while the transaction stays
    // open.
    if (tx.savepoint(savepoint) < 0) {
        return d->fail({tx.sqlCode(), tx.sqlErrText(), {}});
    }
    for (const Pending& p : work) {
        const bool failed = tx.execute(p.statement.sql, p.statement.values) < 0;
        // A row that another client changed or deleted since it was read is not found by its key.
        const bool lost = !failed && p.kind != StatementKind::Insert && tx.sqlNRows() == 0;
        if (failed || lost) {
            // A lost row has no database error, so the code is -1 and the text says that another
            // user changed or deleted the row.
            const DbError error{failed ? tx.sqlCode() : -1,
                                failed ? tx.sqlErrText()
                                       : QStringLiteral("这一行在读出之后已被其他用户修改或删除,"
                                                        "没有保存。请重新打开窗口后再改。"),
                                p.statement.sql, p.buffer, p.row};
            // Rolling back and then releasing frees the savepoint name for the next update.
            tx.rollbackTo(savepoint);
            tx.release(savepoint);
            return d->fail(error);
        }
    }
    // A failed release is handled like a failed statement.
    if (tx.release(savepoint) < 0) {
        const DbError error{tx.sqlCode(), tx.sqlErrText(), {}};
        tx.rollbackTo(savepoint);
        tx.release(savepoint);
        return d->fail(error);
    }
    // Clearing deleted rows and settling the rest keeps the next update from sending them again.
    resetUpdate();
    return 1;
}

// Forgets all pending changes without writing them: drops the deleted rows and settles every
// Primary and Filter row. Always returns 1.
int DataStore::resetUpdate() {
    d->deleted.clear();
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        for (RowData& r : d->rows(b)) {
            r.settle();
        }
    }
    return 1;
}

}  // namespace dulo::view
