// Posting and reverse posting of a 1,000-line goods-received bill through the system's own code,
// against the same statements prepared once through the sqlite3 C API, on a database of
// 100,000 goods in 10 stores with a posted ledger of 1,000,000 lines. Both sides book the same
// kind of bill on the same rows; only the booking itself is timed, the bill's set-up is not.
// On the same ledger: opening the posted-bill query and the bill statistics (a month and the
// whole ledger) through their views, against the views' own SQL read straight through sqlite3
// into compact rows of the file's own encoding, in the order the views show them.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/posting/first_posting.h"
#include "bench/posting/ledger.h"
#include "bench/posting/posting_cases.h"
#include "bench/support/database.h"
#include "bench/support/recorder.h"
#include "bench/support/rows.h"
#include "client/bills/posting.h"
#include "client/billtables/bill_state.h"
#include "client/schema/delivered.h"
#include "runtime/db/engine.h"
#include "runtime/db/transaction.h"
#include "runtime/view/datastore.h"
#include "runtime/view/definition.h"

namespace {

using dulo::bench::check;
using dulo::bench::exec;
using dulo::bench::goodsId;
using dulo::bench::kGoods;
using dulo::bench::kLedgerBills;
using dulo::bench::kLedgerLines;
using dulo::bench::kLines;
using dulo::bench::kStores;
using dulo::bench::Line;
using dulo::bench::secondsOf;
using dulo::bench::storeId;

using dulo::client::PostingBill;

QTemporaryDir* folder = nullptr;
dulo::db::Transaction* tx = nullptr;
sqlite3* raw = nullptr;
sqlite3* tuned = nullptr;  // with the program's sort tuning
int serial = 0;

// What the bill query does before a posted bill can be reversed.
void copyBack(const std::string& no) {
    sqlite3_stmt* s = nullptr;
    for (const char* sql :
         {"INSERT INTO curr_bill SELECT * FROM bill WHERE bi_no = ?",
          "INSERT INTO curr_bill_detail SELECT * FROM bill_detail WHERE bi_no = ?",
          "UPDATE bill SET bi_status = 3 WHERE bi_no = ?"}) {
        sqlite3_prepare_v2(raw, sql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(s), raw, sql);
        sqlite3_finalize(s);
    }
}

PostingBill billOf(const std::string& no) {
    return dulo::client::readCurrentBill(*tx, QStringLiteral("01"), QString::fromStdString(no))
        .value_or(PostingBill{});
}

dulo::bench::Bare bare;

// Drops the current copy of a reversed bill, as closing the viewing window does.
void dropCopy(const std::string& no) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "DELETE FROM curr_bill WHERE bi_no = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(s), raw, "drop copy");
    sqlite3_finalize(s);
}

// --- opening the lists over the ledger ------------------------------------------------------

// The posted-bill query's argument.
std::map<std::string, std::string> postedState() {
    return {{"p_posted", std::to_string(int(dulo::client::BillState::Posted))}};
}

// The bill statistics of kind 02 from `from` to `to`: the view as the window reads it (its own
// sort after the retrieve), or its SQL read straight through.
void collectSystem(benchmark::State& state, const char* from, const char* to) {
    for (auto _ : state) {
        dulo::view::DataStore ds(QStringLiteral("dw_bill_collect"));
        ds.setTransObject(*tx);
        int rows = 0;
        state.SetIterationTime(secondsOf([&] {
            rows = ds.retrieve({QDate::fromString(QString::fromLatin1(from), Qt::ISODate),
                                QDate::fromString(QString::fromLatin1(to), Qt::ISODate),
                                QStringLiteral("02")});
        }));
        state.counters["rows"] = rows;
        if (rows <= 0) {
            state.SkipWithError("no statistics");
        }
    }
}

void collectBare(benchmark::State& state, const char* from, const char* to) {
    for (auto _ : state) {
        // The SQL orders the lines as the view shows them.
        dulo::bench::Shown rows;
        state.SetIterationTime(secondsOf([&] {
            rows = dulo::bench::readShown(tuned, QStringLiteral("dw_bill_collect"),
                                          {{"dt1", from}, {"dt2", to}, {"bttype", "02"}});
        }));
        state.counters["rows"] = double(rows.order.size());
    }
    // The sort's cache goes, so that it does not count in the next peak.
    sqlite3_db_release_memory(tuned);
}

void BM_CollectMonthSystem(benchmark::State& state) {
    collectSystem(state, "2026-03-01", "2026-03-31");
}
void BM_CollectMonthBare(benchmark::State& state) {
    collectBare(state, "2026-03-01", "2026-03-31");
}
void BM_CollectLedgerSystem(benchmark::State& state) {
    collectSystem(state, "2026-01-01", "2026-12-31");
}
void BM_CollectLedgerBare(benchmark::State& state) {
    collectBare(state, "2026-01-01", "2026-12-31");
}
// Over the whole ledger the statistics is bound by its SQL: the SQL stepped alone.
void BM_CollectLedgerSteps(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t rows = 0;
        state.SetIterationTime(secondsOf([&] {
            rows = dulo::bench::stepAlone(
                tuned, QStringLiteral("dw_bill_collect"),
                {{"dt1", "2026-01-01"}, {"dt2", "2026-12-31"}, {"bttype", "02"}});
        }));
        state.counters["rows"] = double(rows);
    }
    sqlite3_db_release_memory(tuned);
}

// The posted-bill query as it opens: every posted bill, latest first.
void BM_QuerySystem(benchmark::State& state) {
    for (auto _ : state) {
        dulo::view::DataStore ds(QStringLiteral("dw_qury_bill"));
        ds.setTransObject(*tx);
        int rows = 0;
        state.SetIterationTime(secondsOf([&] {
            rows = ds.retrieve({int(dulo::client::BillState::Posted)});
            ds.setSort(QStringLiteral("bi_date D"));
            ds.sort();
        }));
        state.counters["rows"] = rows;
        if (rows <= 0) {
            state.SkipWithError("no posted bills");
        }
    }
}

void BM_QueryBare(benchmark::State& state) {
    for (auto _ : state) {
        // Latest first, as the query shows them.
        dulo::bench::Shown rows;
        state.SetIterationTime(secondsOf([&] {
            rows = dulo::bench::readShown(raw, QStringLiteral("dw_qury_bill"), postedState(),
                                          {{"bi_date", false}});
        }));
        state.counters["rows"] = double(rows.order.size());
    }
}

DULO_BENCHMARK(BM_QueryBare)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
DULO_BENCHMARK(BM_QuerySystem)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
DULO_BENCHMARK(BM_CollectMonthBare)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
DULO_BENCHMARK(BM_CollectMonthSystem)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
DULO_BENCHMARK(BM_CollectLedgerBare)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
DULO_BENCHMARK(BM_CollectLedgerSteps)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
DULO_BENCHMARK(BM_CollectLedgerSystem)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A sample of the first posting: this program started again, on the database made below.
    if (const std::optional<int> sample = dulo::bench::postingSample()) {
        return *sample;
    }
    QTemporaryDir dir;
    folder = &dir;
    fprintf(stderr, "building %d goods x %d stores and a ledger of %d lines ...\n", kGoods, kStores,
            kLedgerBills * kLedgerLines);
    dulo::bench::makeLedger(dir.path());
    dulo::db::Transaction transaction;
    dulo::bench::connectBenchDatabase(transaction, dir.path());
    tx = &transaction;
    // The bare side has its own connection to the same file, set up as every client's is.
    dulo::db::engine::RawDatabase rawDb(dir.filePath(QStringLiteral("dulo.db")),
                                        dulo::db::engine::RawDatabase::ReadWrite);
    raw = rawDb.handle();
    exec(raw, "PRAGMA foreign_keys = ON");
    // The statistics' bare side sorts as the program's connection does.
    dulo::db::engine::RawDatabase tunedDb(dir.filePath(QStringLiteral("dulo.db")),
                                          dulo::db::engine::RawDatabase::ReadWrite);
    tuned = tunedDb.handle();
    for (const char* sql : dulo::db::engine::kSortTuning) {
        exec(tuned, sql);
    }
    bare.prepare(raw);

    const auto pending = [] { return dulo::bench::newBill(raw, ++serial); };
    // --sequence=N: instead of the benchmarks, one process of each side posts N bills one after
    // the other, the time of each posting side by side.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sequence=", 11) == 0) {
            dulo::bench::printSequence({dir.path(), pending}, std::max(1, std::atoi(argv[i] + 11)));
            bare.finalize();
            return 0;
        }
    }
    dulo::bench::registerFirstPosting({dir.path(), pending});
    dulo::bench::registerPostingCases(
        {tx, [](int lines) { return dulo::bench::newBill(raw, ++serial, lines); }, billOf, copyBack,
         dropCopy,
         [](const std::string& no, const std::vector<Line>& lines) { bare.post(no, lines); },
         [](const std::string& no, const std::vector<Line>& lines) { bare.reverse(no, lines); }});
    dulo::bench::Recorder recorder;
    dulo::bench::runInterleaved(argc, argv, &recorder);
    const bool met = dulo::bench::printRatios(
        recorder, "ratio (embedded)",
        {{"posting / bare statements", "BM_PostSystem", "BM_PostBare", 1.5},
         {"reverse posting / bare statements", "BM_ReverseSystem", "BM_ReverseBare", 1.5},
         {"first posting / bare statements' first", "BM_FirstPostSystem", "BM_FirstPostBare", 1.5},
         {"posted-bill query / straight read", "BM_QuerySystem", "BM_QueryBare", 1.5},
         {"statistics, a month / straight read", "BM_CollectMonthSystem", "BM_CollectMonthBare",
          1.5},
         {"statistics, all / straight read", "BM_CollectLedgerSystem", "BM_CollectLedgerBare",
          1.5}});
    const bool held =
        dulo::bench::printRatios(recorder, "ratio (its SQL stepped alone)",
                                 {{"statistics over the ledger, open", "BM_CollectLedgerSystem",
                                   "BM_CollectLedgerSteps", 1.1, 600}});
    benchmark::Shutdown();
    bare.finalize();
    return met && held && recorder.noneFailed() ? 0 : 2;
}
