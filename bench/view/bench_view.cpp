// The view engine against hand-written code on the same 100,000 rows of 10 columns: retrieve
// against a straight sqlite3 read into compact rows (on a file in the program's own UTF-16 and
// on one in UTF-8, each side reading the file's own encoding), filter (also one holding a sum)
// against a plain loop, one expression against the same test over plain values, sort against
// std::stable_sort, and Update of 10,000 changed rows. The ratios, the peak memory and the
// memory of a retrieved view are printed at the end of the run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/database.h"
#include "bench/support/recorder.h"
#include "bench/support/rows.h"
#include "runtime/db/engine.h"
#include "runtime/db/transaction.h"
#include "runtime/view/datastore.h"
#include "runtime/view/expression.h"

namespace {

using dulo::view::DataStore;
using dulo::view::ViewDefinition;

const int kRows = dulo::bench::benchRows(100000);
const int kChanged = std::max(1, kRows / 10);
const char* kSelect =
    "SELECT id, name, model, unit, cls, qty, price, made, note, store FROM goods ORDER BY id";

// The program's own file keeps its texts in UTF-16; a file made elsewhere may keep UTF-8.
enum Encoding { Utf16, Utf8 };

QTemporaryDir* folders[2] = {};
dulo::db::Transaction* transactions[2] = {};
dulo::db::Transaction* tx = nullptr;  // on the program's own encoding
double bytesPerCell = 0;              // heap a retrieved view holds, per cell

QString dbPath(Encoding encoding = Utf16) {
    return folders[encoding]->filePath(QStringLiteral("dulo.db"));
}

// The database: the table `goods` with kRows rows, in the encoding given.
void makeDatabase(Encoding encoding) {
    sqlite3* db = nullptr;
    sqlite3_open(dbPath(encoding).toUtf8().constData(), &db);
    sqlite3_exec(db,
                 encoding == Utf16 ? "PRAGMA encoding = 'UTF-16le'" : "PRAGMA encoding = 'UTF-8'",
                 nullptr, nullptr, nullptr);
    const QByteArray ddl =
        "CREATE TABLE goods (id char(8) PRIMARY KEY, name char(12), model char(20), unit char(4),"
        " cls int, qty double, price double, made date, note char(20), store char(3));";
    sqlite3_exec(db, ddl.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO goods VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    const char* names[] = {"螺钉", "螺母", "垫圈", "轴承", "齿轮", "弹簧", "阀门", "法兰"};
    const char* units[] = {"个", "套", "箱", "kg"};
    unsigned lcg = 12345;
    auto next = [&] { return lcg = lcg * 1103515245u + 12345u; };
    for (int i = 0; i < kRows; ++i) {
        const std::string id = std::to_string(10000000 + i);
        char name[32];
        char model[32];
        char made[16];
        snprintf(name, sizeof name, "%s%u", names[next() % 8], next() % 50);
        snprintf(model, sizeof model, "M%ux%u", next() % 200, next() % 90);
        snprintf(made, sizeof made, "2024-%02u-1%u", 10 + next() % 3, next() % 10);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, model, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, units[next() % 4], -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 5, static_cast<int>(next() % 10));
        sqlite3_bind_double(insert, 6, (next() % 10000) / 100.0);
        sqlite3_bind_double(insert, 7, (next() % 100000) / 1000.0);
        sqlite3_bind_text(insert, 8, made, -1, SQLITE_TRANSIENT);
        if (next() % 3 == 0) {
            sqlite3_bind_null(insert, 9);
        } else {
            sqlite3_bind_text(insert, 9, "备注", -1, SQLITE_STATIC);
        }
        sqlite3_bind_text(insert, 10, i % 2 ? "001" : "002", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

ViewDefinition goodsView() {
    auto def = ViewDefinition::fromJson(QStringLiteral(R"json({
    "name": "dw_bench_goods", "sql": "%1", "update": "goods",
    "columns": [
      {"name": "id", "type": "char(8)", "key": true, "update": true},
      {"name": "name", "type": "char(12)", "update": true},
      {"name": "model", "type": "char(20)", "update": true},
      {"name": "unit", "type": "char(4)", "update": true},
      {"name": "cls", "type": "long", "update": true},
      {"name": "qty", "type": "number", "update": true},
      {"name": "price", "type": "number", "update": true},
      {"name": "made", "type": "date", "update": true},
      {"name": "note", "type": "char(20)", "update": true},
      {"name": "store", "type": "char(3)", "update": true}
    ]})json")
                                            .arg(QString::fromUtf8(kSelect))
                                            .toUtf8());
    return *def;
}

// One connection per file that stays open, as the engine's transaction does.
sqlite3* rawConnection(Encoding encoding) {
    static sqlite3* dbs[2] = {};
    sqlite3*& db = dbs[encoding];
    if (db == nullptr) {
        sqlite3_open_v2(dbPath(encoding).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    return db;
}

// The hand-written side of the retrieve: the rows read straight from sqlite3 into compact rows,
// the texts in the file's own encoding.
template <typename Unit>
dulo::bench::CompactRows<Unit> compactRead(Encoding encoding) {
    sqlite3* db = rawConnection(encoding);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &s, nullptr);
    dulo::bench::CompactRows<Unit> rows;
    rows.read(s);
    sqlite3_finalize(s);
    return rows;
}

// The rows the filters and the sort are held against: plain structs, the texts in the file's
// own encoding, as a hand-written loop walks them.
template <typename Text>
struct RawRow {
    Text id, name, model, unit;
    long long cls = 0;
    double qty = 0, price = 0;
    Text made, note, store;
    bool noteNull = false;
};

template <typename Text>
Text text(sqlite3_stmt* s, int c) {
    if constexpr (std::is_same_v<Text, std::u16string>) {
        const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(s, c));
        return p ? Text(p, static_cast<size_t>(sqlite3_column_bytes16(s, c)) / 2) : Text();
    } else {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return p ? Text(p, static_cast<size_t>(sqlite3_column_bytes(s, c))) : Text();
    }
}

// Reads through one connection that stays open, as the engine's transaction does.
template <typename Text>
std::vector<RawRow<Text>> rawRead(Encoding encoding) {
    sqlite3* db = rawConnection(encoding);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &s, nullptr);
    std::vector<RawRow<Text>> rows;
    rows.reserve(kRows);
    while (sqlite3_step(s) == SQLITE_ROW) {
        RawRow<Text> r;
        r.id = text<Text>(s, 0);
        r.name = text<Text>(s, 1);
        r.model = text<Text>(s, 2);
        r.unit = text<Text>(s, 3);
        r.cls = sqlite3_column_int64(s, 4);
        r.qty = sqlite3_column_double(s, 5);
        r.price = sqlite3_column_double(s, 6);
        r.made = text<Text>(s, 7);
        r.noteNull = sqlite3_column_type(s, 8) == SQLITE_NULL;
        r.note = text<Text>(s, 8);
        r.store = text<Text>(s, 9);
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    return rows;
}

using OwnRow = RawRow<std::u16string>;

std::vector<OwnRow> rawRead() {
    return rawRead<std::u16string>(Utf16);
}

DataStore* engineStore() {
    static DataStore* ds = [] {
        auto* store = new DataStore;
        store->setDefinition(goodsView());
        store->setTransObject(*tx);
        store->retrieve();
        return store;
    }();
    return ds;
}

const char* kFilter = "qty > 50 and cls = 3";
const char* kAggregateFilter = "qty * 100000 > sum(qty for all)";
const char* kSort = "name A model A";

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void retrieveEngine(benchmark::State& state, Encoding encoding) {
    DataStore ds;
    ds.setDefinition(goodsView());
    ds.setTransObject(*transactions[encoding]);
    for (auto _ : state) {
        ds.reset();
        benchmark::DoNotOptimize(ds.retrieve());
    }
    state.counters["rows"] = ds.rowCount();
    if (encoding == Utf16) {
        // The heap that the rows of a view hold, row records included: a store that held no
        // rows before reads them once (the statement is compiled already, by the runs above).
        DataStore fresh;
        (void)fresh.setDefinition(goodsView());
        fresh.setTransObject(*transactions[encoding]);
        const size_t before = heapInUse();
        benchmark::DoNotOptimize(fresh.retrieve());
        bytesPerCell = double(heapInUse() - before) / (double(fresh.rowCount()) * 10);
    }
}

void BM_RetrieveEngine(benchmark::State& state) {
    retrieveEngine(state, Utf16);
}

void BM_RetrieveRaw(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(compactRead<char16_t>(Utf16));
    }
}

void BM_RetrieveEngineUtf8(benchmark::State& state) {
    retrieveEngine(state, Utf8);
}

void BM_RetrieveRawUtf8(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(compactRead<char>(Utf8));
    }
}

// Seconds that `work` takes. The engine's timed runs each start from a state set up first
// (all rows in view, rows in another order); timing only the work itself keeps the set-up and
// the pausing of the clock out of the figure, as the hand-written runs have neither.
template <typename Work>
double secondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void filterEngine(benchmark::State& state, const char* filter) {
    DataStore* ds = engineStore();
    ds->setSort("");
    int shown = 0;
    for (auto _ : state) {
        // Every timed filter starts from all rows in view, as after a retrieve.
        ds->setFilter("");
        ds->filter();
        state.SetIterationTime(secondsOf([&] {
            ds->setFilter(filter);
            ds->filter();
            shown = ds->rowCount();
        }));
    }
    state.counters["shown"] = shown;
    ds->setFilter("");
    ds->filter();
}

template <typename Passes>
void filterRaw(benchmark::State& state, Passes passes) {
    const std::vector<OwnRow> rows = rawRead();
    size_t shown = 0;
    for (auto _ : state) {
        std::vector<const OwnRow*> pass;
        std::vector<const OwnRow*> out;
        const auto test = passes(rows);
        for (const OwnRow& r : rows) {
            (test(r) ? pass : out).push_back(&r);
        }
        shown = pass.size();
        benchmark::DoNotOptimize(pass.data());
    }
    state.counters["shown"] = static_cast<double>(shown);
}

void BM_FilterEngine(benchmark::State& state) {
    filterEngine(state, kFilter);
}

void BM_FilterRaw(benchmark::State& state) {
    filterRaw(state, [](const std::vector<OwnRow>&) {
        return [](const OwnRow& r) { return r.qty > 50 && r.cls == 3; };
    });
}

// A filter holding an aggregate: the sum is the same for every row of the pass.
void BM_FilterAggregateEngine(benchmark::State& state) {
    filterEngine(state, kAggregateFilter);
}

void BM_FilterAggregateRaw(benchmark::State& state) {
    filterRaw(state, [](const std::vector<OwnRow>& rows) {
        double sum = 0;
        for (const OwnRow& r : rows) {
            sum += r.qty;
        }
        return [sum](const OwnRow& r) { return r.qty * kRows > sum; };
    });
}

// The expression alone, over cells held in memory and read in place, against the same test
// written by hand: the compiled names and the flat tree must keep a filter close to a plain loop.
class MemoryRows : public dulo::view::ExprContext {
  public:
    MemoryRows() {
        cells.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            cells.push_back({double(r % 1000), QString(r % 3 == 0 ? "A01" : "B02")});
        }
    }
    int columnIndex(const QString& name) const override {
        return name == QLatin1String("ms_qntty") ? 0 : name == QLatin1String("sc_id") ? 1 : -1;
    }
    QVariant value(int row, int column) const override { return cells[row - 1][column]; }
    // Cells are read where they lie, as a context that keeps QVariants answers them (the
    // view's own rows answer from their compact store, timed by the filters above).
    const QVariant* valueRef(int row, int column) const override { return &cells[row - 1][column]; }
    int rowCount() const override { return kRows; }
    int columnCount() const override { return 2; }
    std::optional<dulo::db::ValueType> columnType(int column) const override {
        return column == 0 ? dulo::db::ValueType::Number : dulo::db::ValueType::Char;
    }
    std::vector<std::array<QVariant, 2>> cells;
};

const MemoryRows& memoryRows() {
    static const MemoryRows rows;
    return rows;
}

void BM_ExpressionTest(benchmark::State& state) {
    const MemoryRows& t = memoryRows();
    const auto filter = dulo::view::Expression::compile("ms_qntty >= 500 and sc_id = \"A01\"", t);
    int n = 0;
    for (auto _ : state) {
        n = 0;
        for (int r = 1; r <= kRows; ++r) {
            n += filter.test(t, r) ? 1 : 0;
        }
        benchmark::DoNotOptimize(n);
    }
    state.counters["shown"] = n;
}

// The floor: the same test in a plain loop over the same values held plainly.
void BM_ExpressionHand(benchmark::State& state) {
    struct Plain {
        double qty;
        QString store;
    };
    std::vector<Plain> rows;
    rows.reserve(kRows);
    for (const auto& cells : memoryRows().cells) {
        rows.push_back({cells[0].toDouble(), cells[1].toString()});
    }
    const QString code("A01");
    int n = 0;
    for (auto _ : state) {
        n = 0;
        for (const Plain& r : rows) {
            n += r.qty >= 500 && r.store == code ? 1 : 0;
        }
        benchmark::DoNotOptimize(n);
    }
    state.counters["shown"] = n;
}

void BM_SortEngine(benchmark::State& state) {
    DataStore* ds = engineStore();
    for (auto _ : state) {
        ds->setSort("id A");
        ds->sort();
        state.SetIterationTime(secondsOf([&] {
            ds->setSort(kSort);
            ds->sort();
        }));
    }
}

void BM_SortRaw(benchmark::State& state) {
    const std::vector<OwnRow> rows = rawRead();
    for (auto _ : state) {
        std::vector<const OwnRow*> order;
        order.reserve(rows.size());
        for (const OwnRow& r : rows) {
            order.push_back(&r);
        }
        state.SetIterationTime(secondsOf([&] {
            std::stable_sort(order.begin(), order.end(), [](const OwnRow* a, const OwnRow* b) {
                if (int c = a->name.compare(b->name); c != 0) {
                    return c < 0;
                }
                return a->model < b->model;
            });
        }));
        benchmark::DoNotOptimize(order.data());
    }
}

void BM_Update10k(benchmark::State& state) {
    DataStore* ds = engineStore();
    ds->setSort("id A");
    ds->sort();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int r = 1; r <= kChanged; ++r) {
            ds->setItem(r, "qty", round * 1000.0 + r);
        }
        if (ds->update() != 1) {
            state.SkipWithError("update failed");
        }
    }
}

DULO_BENCHMARK(BM_RetrieveRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
DULO_BENCHMARK(BM_RetrieveEngine)->Unit(benchmark::kMillisecond)->Iterations(5);
DULO_BENCHMARK(BM_RetrieveRawUtf8)->Unit(benchmark::kMillisecond)->Iterations(5);
DULO_BENCHMARK(BM_RetrieveEngineUtf8)->Unit(benchmark::kMillisecond)->Iterations(5);
DULO_BENCHMARK(BM_FilterRaw)->Unit(benchmark::kMillisecond)->Iterations(20);
DULO_BENCHMARK(BM_FilterEngine)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
DULO_BENCHMARK(BM_FilterAggregateRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
DULO_BENCHMARK(BM_FilterAggregateEngine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
DULO_BENCHMARK(BM_ExpressionHand)->Unit(benchmark::kMillisecond)->Iterations(7);
DULO_BENCHMARK(BM_ExpressionTest)->Unit(benchmark::kMillisecond)->Iterations(7);
DULO_BENCHMARK(BM_SortRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
DULO_BENCHMARK(BM_SortEngine)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
DULO_BENCHMARK(BM_Update10k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The engine as the program sets it up before its first connection, for the floor's files
    // too: they are opened before the program's connection is.
    dulo::db::engine::reservePageCache();
    QTemporaryDir own;
    QTemporaryDir utf8;
    folders[Utf16] = &own;
    folders[Utf8] = &utf8;
    dulo::db::Transaction ownTransaction;
    dulo::db::Transaction utf8Transaction;
    transactions[Utf16] = &ownTransaction;
    transactions[Utf8] = &utf8Transaction;
    for (Encoding e : {Utf16, Utf8}) {
        makeDatabase(e);
        dulo::bench::connectBenchDatabase(*transactions[e], folders[e]->path());
    }
    tx = &ownTransaction;
    dulo::bench::Recorder recorder;
    dulo::bench::runInterleaved(argc, argv, &recorder);
    bool met = dulo::bench::printRatios(
        recorder, "ratio",
        {{"retrieve / straight read, UTF-16 file", "BM_RetrieveEngine", "BM_RetrieveRaw", 1.5},
         {"retrieve / straight read, UTF-8 file", "BM_RetrieveEngineUtf8", "BM_RetrieveRawUtf8",
          1.5},
         {"filter / hand-written loop", "BM_FilterEngine", "BM_FilterRaw", 10},
         {"filter with a sum / hand-written", "BM_FilterAggregateEngine", "BM_FilterAggregateRaw",
          20},
         {"expression / plain loop", "BM_ExpressionTest", "BM_ExpressionHand", 10},
         {"sort / std::stable_sort", "BM_SortEngine", "BM_SortRaw", 3}});
    const bool compact = bytesPerCell > 0 && (dulo::bench::shortRun() || bytesPerCell <= 35);
    printf("\n%-40s %8.1f bytes a cell, goal 35 %s\n", "memory of a retrieved view", bytesPerCell,
           dulo::bench::verdict(bytesPerCell > 0, bytesPerCell <= 35));
    met = met && compact;
    benchmark::Shutdown();
    delete engineStore();
    return met && recorder.noneFailed() ? 0 : 2;
}
