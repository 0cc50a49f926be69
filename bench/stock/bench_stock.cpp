// The stock query's view against hand-written code on the stock of 100,000 goods in 10 stores
// (1,000,000 stock rows): opening (read, then by name and model), a store chosen
// (read, then filtered), a heading sort (read, then by one column and the goods code), the
// subtotals switched on (read, then the per-goods sums) and the report's pages laid out. Each
// engine side is held against the same SQL read straight through sqlite3 plus a hand-written
// sort; the ratios are printed at the end of the run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/database.h"
#include "bench/support/recorder.h"
#include "client/schema/delivered.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/window.h"
#include "runtime/view/datastore.h"

namespace {

using dulo::view::DataStore;

const int kGoods = dulo::bench::benchRows(100000);
constexpr int kStores = 10;

// Points at main's temporary folder; main sets it before makeDatabase, and dbPath() and rawRead()
// read through it.
QTemporaryDir* folder = nullptr;
dulo::db::Transaction* tx = nullptr;
std::string selectSql;  // the stock query's own statement, read from its view

QString dbPath() {
    return folder->filePath(QStringLiteral("dulo.db"));
}

// The delivered database with the goods, their costs, the stores and a stock row of every
// goods in every store.
bool makeDatabase() {
    QString error;
    if (!dulo::schema::createDeliveredDatabase(folder->path(), QStringLiteral("BENCH1"), &error)) {
        fprintf(stderr, "cannot make the bench database: %s\n", error.toUtf8().constData());
        return false;
    }
    sqlite3* db = nullptr;
    sqlite3_open(dbPath().toUtf8().constData(), &db);
    // All inserts run in one transaction, committed just before the connection closes.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* goods = nullptr;
    sqlite3_stmt* price = nullptr;
    sqlite3_stmt* stock = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units) "
                       "VALUES (?,?,?,?)",
                       -1, &goods, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES (?,?,0)", -1,
                       &price, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty, qntty_up, "
                       "qntty_down, uprice) VALUES (?,?,?,?,0,0,0)",
                       -1, &stock, nullptr);
    const char* names[] = {"螺钉", "螺母", "垫圈", "轴承", "齿轮", "弹簧", "阀门", "法兰"};
    const char* units[] = {"个", "套", "箱", "kg"};
    unsigned lcg = 12345;  // a fixed random start: every run measures the same rows
    auto next = [&] { return lcg = lcg * 1103515245u + 12345u; };
    // Store codes are 001 to 010, and each is named after its number.
    for (int s = 1; s <= kStores; ++s) {
        char sql[96];
        snprintf(sql, sizeof sql,
                 "INSERT INTO store_coding (sc_id, sc_name) VALUES ('%03d', '%d号库')", s, s);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
    for (int i = 0; i < kGoods; ++i) {
        char id[16];
        char name[32];
        char model[32];
        // Goods codes are the index in six digits, so 42 gives 000042.
        snprintf(id, sizeof id, "%06d", i);
        // Names take one of eight prefixes and a number 0 to 49, and models take M with 0 to 199
        // and 0 to 89, so many goods share a name and the sorts meet ties.
        snprintf(name, sizeof name, "%s%u", names[next() % 8], next() % 50);
        snprintf(model, sizeof model, "M%ux%u", next() % 200, next() % 90);
        sqlite3_bind_text(goods, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(goods, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(goods, 3, model, -1, SQLITE_TRANSIENT);
        // SQLITE_STATIC is enough here because the unit strings are literals.
        sqlite3_bind_text(goods, 4, units[next() % 4], -1, SQLITE_STATIC);
        sqlite3_step(goods);
        sqlite3_reset(goods);
        sqlite3_bind_text(price, 1, id, -1, SQLITE_TRANSIENT);
        // bprice runs from 0 to 99.999 in steps of 0.001.
        sqlite3_bind_double(price, 2, (next() % 100000) / 1000.0);
        sqlite3_step(price);
        sqlite3_reset(price);
        for (int s = 1; s <= kStores; ++s) {
            // Four bytes hold a three-digit code and its terminator, which is enough for stores up
            // to 999.
            char store[4];
            snprintf(store, sizeof store, "%03d", s);
            sqlite3_bind_text(stock, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stock, 2, store, -1, SQLITE_TRANSIENT);
            // ms_qntty runs from -20 to 179, so some stock is negative; tg_qntty runs from 0 to 4.
            sqlite3_bind_double(stock, 3, static_cast<double>(next() % 200) - 20);
            sqlite3_bind_double(stock, 4, static_cast<double>(next() % 5));
            sqlite3_step(stock);
            sqlite3_reset(stock);
        }
    }
    sqlite3_finalize(goods);
    sqlite3_finalize(price);
    sqlite3_finalize(stock);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// The hand-written side: the query's rows as plain structs read straight from sqlite3.
struct RawRow {
    std::string mtrl_id, sc_id;
    double bprice = 0, ms_qntty = 0, tg_qntty = 0;
    std::string mtrl_name, mtrl_fj1, sc_name, mtrl_units;
};

// Copies column c by its byte count, reading the text before asking for the length; a NULL column
// gives an empty string.
std::string text(sqlite3_stmt* s, int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, c))) : std::string();
}

std::vector<RawRow> rawRead() {
    // Opened read-only on the first call and kept for the rest of the run, so only the first read
    // pays for opening it.
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open_v2(dbPath().toUtf8().constData(), &handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        return handle;
    }();
    sqlite3_stmt* s = nullptr;
    // The statement is prepared anew on each call, so preparing is timed together with the read.
    sqlite3_prepare_v2(db, selectSql.c_str(), -1, &s, nullptr);
    std::vector<RawRow> rows;
    // Reserves room for kGoods times kStores rows, 1,000,000 with the defaults, so the vector does
    // not regrow while reading.
    rows.reserve(static_cast<size_t>(kGoods) * kStores);
    while (sqlite3_step(s) == SQLITE_ROW) {
        RawRow r;
        // Columns are read by position, so they must match the order of the view's select in
        // selectSql; a change there would shift every field below.
        r.mtrl_id = text(s, 0);
        r.sc_id = text(s, 1);
        r.bprice = sqlite3_column_double(s, 2);
        r.ms_qntty = sqlite3_column_double(s, 3);
        r.tg_qntty = sqlite3_column_double(s, 4);
        r.mtrl_name = text(s, 5);
        r.mtrl_fj1 = text(s, 6);
        r.sc_name = text(s, 7);
        r.mtrl_units = text(s, 8);
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    return rows;
}

// The rows in the order the query opens with: goods name, then model.
std::vector<const RawRow*> byName(const std::vector<RawRow>& rows) {
    // Holds pointers into `rows`, which must outlive the returned order.
    std::vector<const RawRow*> order;
    order.reserve(rows.size());
    for (const RawRow& r : rows) {
        order.push_back(&r);
    }
    // stable_sort keeps rows that tie on both name and model in the order they were read.
    std::stable_sort(order.begin(), order.end(), [](const RawRow* a, const RawRow* b) {
        if (int c = a->mtrl_name.compare(b->mtrl_name); c != 0) {
            return c < 0;
        }
        return a->mtrl_fj1 < b->mtrl_fj1;
    });
    return order;
}

// The grid as the window opens it: no filter, by name and model.
void openGrid(DataStore& ds) {
    // Sets the grid's filter back to none and its sort to name then model; the caller then
    // retrieves.
    ds.setTransObject(*tx);
    ds.setFilter(QString());
    ds.filter();
    ds.setSort(QStringLiteral("mtrl_name A mtrl_fj1 A"));
    ds.sort();
}

void BM_OpenRaw(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<RawRow> rows = rawRead();
        // Passing the sorted order to DoNotOptimize keeps the sort inside the timed loop.
        benchmark::DoNotOptimize(byName(rows).data());
    }
}

void BM_OpenEngine(benchmark::State& state) {
    DataStore ds(QStringLiteral("dw_store_query"));
    for (auto _ : state) {
        openGrid(ds);
        benchmark::DoNotOptimize(ds.retrieve());
    }
    // The row count after the last retrieve is reported beside the time.
    state.counters["rows"] = ds.rowCount();
}

void BM_StoreRaw(benchmark::State& state) {
    size_t shown = 0;
    for (auto _ : state) {
        const std::vector<RawRow> rows = rawRead();
        std::vector<const RawRow*> pass;
        std::vector<const RawRow*> out;
        // Rows are split by store after the name sort, keeping store 005; with the defaults one
        // store in ten passes, which is 100,000 rows.
        for (const RawRow* r : byName(rows)) {
            (r->sc_id == "005" ? pass : out).push_back(r);
        }
        shown = pass.size();
        benchmark::DoNotOptimize(pass.data());
    }
    state.counters["shown"] = static_cast<double>(shown);
}

void BM_StoreEngine(benchmark::State& state) {
    DataStore ds(QStringLiteral("dw_store_query"));
    openGrid(ds);
    for (auto _ : state) {
        // The filter is cleared before each retrieve, so every pass reads all rows again before
        // store 005 is filtered.
        ds.setFilter(QString());
        ds.retrieve();
        ds.setFilter(QStringLiteral("sc_id=\"005\""));
        ds.filter();
    }
    state.counters["shown"] = ds.rowCount();
}

void BM_SortRaw(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<RawRow> rows = rawRead();
        std::vector<const RawRow*> order = byName(rows);
        // The heading sort runs on top of the name order, so rows that tie on both quantity and
        // goods code keep that order.
        std::stable_sort(order.begin(), order.end(), [](const RawRow* a, const RawRow* b) {
            if (a->ms_qntty != b->ms_qntty) {
                return a->ms_qntty < b->ms_qntty;
            }
            return a->mtrl_id < b->mtrl_id;
        });
        benchmark::DoNotOptimize(order.data());
    }
}

void BM_SortEngine(benchmark::State& state) {
    DataStore ds(QStringLiteral("dw_store_query"));
    for (auto _ : state) {
        openGrid(ds);
        ds.retrieve();
        ds.setSort(QStringLiteral(" ms_qntty A mtrl_id A"));
        ds.sort();
    }
}

void BM_SubtotalsRaw(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<RawRow> rows = rawRead();
        const std::vector<const RawRow*> order = byName(rows);
        std::vector<double> sums;
        for (size_t i = 0; i < order.size(); ++i) {
            // A new sum starts whenever the goods code differs from the row before; codes 000001,
            // 000001, 000002 give two sums.
            if (i == 0 || order[i]->mtrl_id != order[i - 1]->mtrl_id) {
                sums.push_back(0);
            }
            sums.back() += order[i]->ms_qntty;
        }
        benchmark::DoNotOptimize(sums.data());
    }
}

void BM_SubtotalsEngine(benchmark::State& state) {
    DataStore ds(QStringLiteral("dw_store_query"));
    double last = 0;
    for (auto _ : state) {
        openGrid(ds);
        ds.retrieve();
        // Giving the first group's trailer a height switches on the subtotals before the group
        // ranges are read.
        ds.modify(QStringLiteral("DataWindow.Trailer.1.Height='72'"));
        // Each group's subtotal is read at its last row, range.second.
        for (const auto& range : ds.groupRanges(1)) {
            last = ds.objectValue(range.second, QStringLiteral("xj5")).toDouble();
        }
    }
    benchmark::DoNotOptimize(last);
}

// The stock report as the window prepares it: every row, by goods code, subtotals on.
void BM_ReportPagesEngine(benchmark::State& state) {
    DataStore com(QStringLiteral("dw_store_query_com"));
    // The title and body are child stores of the composite, and each gets the shared transaction
    // before it retrieves.
    DataStore* body = com.getChild(QStringLiteral("dw_body"));
    DataStore* title = com.getChild(QStringLiteral("dw_title"));
    title->setTransObject(*tx);
    body->setTransObject(*tx);
    int pages = 0;
    for (auto _ : state) {
        title->retrieve({QStringLiteral("东方机械厂"), QStringLiteral("全部库存报表")});
        body->modify(QStringLiteral("DataWindow.Trailer.1.Height='68'"));
        body->retrieve();
        body->setSort(QStringLiteral("mtrl_name A mtrl_fj1 A"));
        body->sort();
        // The report is laid out from the composite after the body is sorted, and its page count
        // is kept for the counter.
        dulo::report::Report report(com);
        pages = report.pageCount();
    }
    state.counters["pages"] = pages;
}

// The grid on screen as it opens: the rows read into the window's list, laid out in lines.
void BM_OpenGridEngine(benchmark::State& state) {
    // The window and grid are built once outside the loop, so only setting the filter and sort and
    // retrieving into the grid are timed.
    dulo::ui::Window window(
        {.kind = dulo::ui::WindowKind::TopLevel, .width = 2903, .height = 1276});
    dulo::ui::DataWindow dw(&window, {59, 160, 2761, 864}, QStringLiteral("dw_store_query"));
    dw->modify(QStringLiteral("DataWindow.Trailer.1.Height='72'"));
    for (auto _ : state) {
        openGrid(dw.store());
        benchmark::DoNotOptimize(dw->retrieve());
    }
}

// Every case runs three iterations and is reported in milliseconds.
DULO_BENCHMARK(BM_OpenRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_OpenEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_StoreRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_StoreEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_SortRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_SortEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_SubtotalsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_SubtotalsEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_ReportPagesEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
DULO_BENCHMARK(BM_OpenGridEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before QApplication is made, so the windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The temporary folder lives until main returns, so folder stays valid for every benchmark.
    folder = &dir;
    if (!makeDatabase()) {
        return 1;
    }
    dulo::db::Transaction transaction;
    // The shared transaction connects only after the database is made, and tx is set before any
    // benchmark runs.
    dulo::bench::connectBenchDatabase(transaction, dir.path());
    tx = &transaction;
    // The raw side runs the same select statement the view describes, so both sides fetch the same
    // rows.
    selectSql = DataStore(QStringLiteral("dw_store_query"))
                    .describe(QStringLiteral("DataWindow.Table.Select"))
                    .toStdString();
    dulo::bench::Recorder recorder;
    dulo::bench::runInterleaved(argc, argv, &recorder);
    const bool met = dulo::bench::printRatios(
        recorder, "ratio",
        {{"open / read + sort", "BM_OpenEngine", "BM_OpenRaw", 3},
         {"store / read + sort + filter", "BM_StoreEngine", "BM_StoreRaw", 3},
         {"heading sort / read + sort", "BM_SortEngine", "BM_SortRaw", 3},
         {"subtotals / read + sort + sums", "BM_SubtotalsEngine", "BM_SubtotalsRaw", 3},
         {"report pages / read + sort", "BM_ReportPagesEngine", "BM_OpenRaw", 3},
         {"grid with subtotals / read + sort", "BM_OpenGridEngine", "BM_OpenRaw", 3}});
    const bool held =
        dulo::bench::printLimits(recorder, {{"stock query, open", "BM_OpenEngine", 2000, 350}});
    benchmark::Shutdown();
    // Exits 0 only when the ratios and limits are met and no case failed, and 2 otherwise; 1 is
    // returned earlier when the database could not be made.
    return met && held && recorder.noneFailed() ? 0 : 2;
}
