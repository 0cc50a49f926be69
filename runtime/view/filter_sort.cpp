// Filter and sort of a store's rows.

#include <algorithm>
#include <cstring>

#include "runtime/text/gbk.h"
#include "runtime/view/datastore_p.h"

namespace dulo::view {

namespace {

// Each row keeps its cells in a block of its own, so a loop over many rows waits on memory
// for every row unless it asks for the cells of the rows ahead while it works on this one.
constexpr size_t kReadAhead = 8;

void prefetchCells(const RowData& row, const std::vector<int>& columns) {
    const int n = row.values.size();
    for (int c : columns) {
        if (c < n) {
            __builtin_prefetch(row.values.where(c));
        }
    }
    if (n > 0) {
        // The kind bytes follow the values of the last column.
        __builtin_prefetch(static_cast<const char*>(row.values.where(n - 1)) + 8 + n - 1);
    }
}

}  // namespace

int DataStoreData::applyFilter() {
    const size_t n1 = primary.size();
    const size_t n = n1 + filtered.size();
    auto at = [&](size_t i) -> RowData& { return i < n1 ? primary[i] : filtered[i - n1]; };
    std::vector<char> pass(n, 1);
    // Whether every row is in view and in reading order, seen on the way through the rows.
    bool inOrder = filtered.empty();
    const bool filtering = filterExpr.isValid();
    AggregateCache aggregates;
    const RowsContext ctx(*this, primary, &filtered, &aggregates);
    std::vector<int> cells = filterExpr.columns();
    std::erase_if(cells, [&](int c) { return c >= ncol(); });
    for (size_t i = 0; i < n && (inOrder || filtering); ++i) {
        inOrder = inOrder && (i == 0 || !(primary[i].seq < primary[i - 1].seq));
        if (filtering) {
            if (i + kReadAhead < n) {
                prefetchCells(at(i + kReadAhead), cells);
            }
            pass[i] = filterExpr.test(ctx, static_cast<int>(i) + 1) ? 1 : 0;
        }
    }
    const size_t shown = static_cast<size_t>(std::count(pass.begin(), pass.end(), 1));
    if (inOrder) {
        // Nothing comes back and the rows are in reading order: the passing rows close up in
        // place and only the others move.
        filtered.reserve(n - shown);
        size_t kept = 0;
        for (size_t i = 0; i < n1; ++i) {
            if (!pass[i]) {
                filtered.push_back(std::move(primary[i]));
            } else if (kept++ != i) {
                primary[kept - 1] = std::move(primary[i]);
            }
        }
        primary.erase(primary.begin() + static_cast<std::ptrdiff_t>(kept), primary.end());
        rowsChanged();
        return 1;
    }
    // Rows coming back from the filter buffer take their place in reading order; a sort in
    // force orders them afterwards.
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = static_cast<int>(i);
    }
    auto byIndexSeq = [&](int a, int b) { return at(a).seq < at(b).seq; };
    const auto middle = order.begin() + static_cast<std::ptrdiff_t>(n1);
    if (std::is_sorted(order.begin(), middle, byIndexSeq) &&
        std::is_sorted(middle, order.end(), byIndexSeq)) {
        std::inplace_merge(order.begin(), middle, order.end(), byIndexSeq);
    } else {
        std::stable_sort(order.begin(), order.end(), byIndexSeq);
    }
    RowList keep;
    RowList out;
    keep.reserve(shown);
    out.reserve(n - shown);
    for (int i : order) {
        (pass[i] ? keep : out).push_back(std::move(at(i)));
    }
    primary = std::move(keep);
    filtered = std::move(out);
    rowsChanged();
    return 1;
}

namespace {

// A sort key of one row, reduced to what compares fast: numbers as doubles, texts as their GBK
// bytes in one shared arena, with the first eight bytes as a number that settles most
// comparisons without touching the arena.
struct SortValue {
    int rank = 0;  // 0 null, 1 number, 2 text
    double number = 0;
    quint64 prefix = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

// Where a value sorts: null first, then numbers (dates and times by their count), then texts.
int rankOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return 0;
    }
    return v.typeId() == QMetaType::QString ? 2 : 1;
}

double numberOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QDate:
            return static_cast<double>(v.toDate().toJulianDay());
        case QMetaType::QDateTime:
            return static_cast<double>(v.toDateTime().toMSecsSinceEpoch());
        default:
            return v.toDouble();
    }
}

// A cell as its sort value: where it is plain (null, a number, a text or a date) read in
// place, otherwise through the QVariant it reads as.
struct SortCell {
    int rank = 0;
    double number = 0;
    QStringView text;
};

SortCell sortCell(const Cells& cells, int column) {
    using K = Cells::Kind;
    SortCell s;
    const K kind = cells.kind(column);
    if (kind == K::Null) {
        return s;
    }
    if (kind == K::Text) {
        s.rank = 2;
        s.text = cells.text(column);
        return s;
    }
    const detail::ValueRef r = cells.ref(column);
    if (kind == K::Long || kind == K::Date) {
        s.rank = 1;
        s.number = static_cast<double>(r.l);
        return s;
    }
    if (kind == K::Number) {
        s.rank = 1;
        s.number = r.d;
        return s;
    }
    const QVariant v = cells.value(column);
    s.rank = rankOf(v);
    s.number = s.rank == 1 ? numberOf(v) : 0;
    return s;  // a text kept as a QVariant is the null text: an empty view
}

void appendSortKey(int rank, double number, QStringView text, QByteArray& arena, SortValue* s) {
    *s = SortValue{};
    s->rank = rank;
    if (rank == 1) {
        s->number = number;
    } else if (rank == 2) {
        const qsizetype start = arena.size();
        text::appendGbkKey(text, arena);
        const qsizetype length = arena.size() - start;
        const char* key = arena.constData() + start;
        s->offset = static_cast<quint32>(start);
        s->length = static_cast<quint32>(length);
        for (int i = 0; i < 8; ++i) {
            s->prefix = (s->prefix << 8) | (i < length ? static_cast<quint8>(key[i]) : 0);
        }
    }
}

void appendSortValue(const QVariant& v, QByteArray& arena, SortValue* s) {
    const int rank = rankOf(v);
    if (rank == 2) {
        appendSortKey(rank, 0, *static_cast<const QString*>(v.constData()), arena, s);
    } else {
        appendSortKey(rank, rank == 1 ? numberOf(v) : 0, {}, arena, s);
    }
}

// Two cells in the order their sort values give, compared where they lie.
int compareCells(const Cells& a, const Cells& b, int column) {
    const SortCell x = sortCell(a, column);
    const SortCell y = sortCell(b, column);
    if (x.rank != y.rank) {
        return x.rank < y.rank ? -1 : 1;
    }
    if (x.rank == 1) {
        return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
    }
    if (x.rank == 2) {
        const int c = text::compareGbk(x.text, y.text);
        return (c > 0) - (c < 0);
    }
    return 0;
}

int compare(const SortValue& a, const SortValue& b, const char* arena) {
    if (a.rank != b.rank) {
        return a.rank < b.rank ? -1 : 1;
    }
    if (a.rank == 1) {
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    if (a.rank == 2) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix ? -1 : 1;
        }
        const quint32 common = std::min(a.length, b.length);
        if (common > 8) {
            const int c = std::memcmp(arena + a.offset + 8, arena + b.offset + 8, common - 8);
            if (c != 0) {
                return c < 0 ? -1 : 1;
            }
        }
        return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    }
    return 0;
}

// Whether the rows already stand as the keys order them, ties included: rows a query sorted
// the same way. Only keys that are columns are looked at; the first row out of order ends it.
bool inKeyOrder(const RowList& rows, const std::vector<SortKey>& keys, int columns) {
    for (const SortKey& key : keys) {
        if (key.column < 0 || key.column >= columns) {
            return false;
        }
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        for (const SortKey& key : keys) {
            const int c = compareCells(rows[i - 1].values, rows[i].values, key.column);
            if (c != 0) {
                if (key.ascending ? c > 0 : c < 0) {
                    return false;
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace

int DataStoreData::applySort() {
    // A stable sort leaves rows in order where they are, so those are not sorted again.
    if (sortKeys.empty() || primary.size() < 2 || inKeyOrder(primary, sortKeys, ncol())) {
        rowsChanged();
        return 1;
    }
    const size_t n = primary.size();
    const size_t k = sortKeys.size();
    std::vector<SortValue> keys(n * k);
    QByteArray arena;
    AggregateCache aggregates;
    RowsContext ctx(*this, primary, nullptr, &aggregates);
    for (size_t j = 0; j < k; ++j) {
        const SortKey& key = sortKeys[j];
        // Rows read goods by goods repeat a text from one row to the next: its key is made once.
        QStringView lastText;
        const SortValue* lastKey = nullptr;
        for (size_t i = 0; i < n; ++i) {
            if (key.column >= 0 && key.column < ncol()) {
                const SortCell cell = sortCell(primary[i].values, key.column);
                SortValue* s = &keys[i * k + j];
                if (cell.rank == 2 && lastKey && cell.text == lastText) {
                    *s = *lastKey;
                    continue;
                }
                appendSortKey(cell.rank, cell.number, cell.text, arena, s);
                if (cell.rank == 2) {
                    lastText = cell.text;
                    lastKey = s;
                }
            } else {
                appendSortValue(key.key.evaluate(ctx, static_cast<int>(i) + 1), arena,
                                &keys[i * k + j]);
            }
        }
    }
    const char* bytes = arena.constData();
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = static_cast<int>(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t j = 0; j < k; ++j) {
            const int c = compare(keys[a * k + j], keys[b * k + j], bytes);
            if (c != 0) {
                return sortKeys[j].ascending ? c < 0 : c > 0;
            }
        }
        return false;
    });
    keys = {};
    arena = {};
    // The rows go to their places along the cycles of the order, without a second list of
    // them: a place is marked done by pointing at itself.
    for (size_t i = 0; i < n; ++i) {
        if (order[i] == static_cast<int>(i)) {
            continue;
        }
        RowData first = std::move(primary[i]);
        size_t j = i;
        for (;;) {
            const size_t from = static_cast<size_t>(order[j]);
            order[j] = static_cast<int>(j);
            if (from == i) {
                primary[j] = std::move(first);
                break;
            }
            primary[j] = std::move(primary[from]);
            j = from;
        }
    }
    rowsChanged();
    return 1;
}

}  // namespace dulo::view
