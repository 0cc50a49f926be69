// Posting and reverse posting of a 1,000-line goods-received bill through the system's own code,
// against the same statements prepared once through the sqlite3 C API, on a database of
// 100,000 goods in 10 stores with a posted ledger of 1,000,000 lines. Both sides book the same
// kind of bill on the same rows; only the booking itself is timed, the bill's set-up is not.
// On the same ledger: opening the posted-bill query and the bill statistics (a month and the
// whole ledger) through their views, against the views' own SQL read straight through sqlite3.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/posting/posting_cases.h"
#include "bench/support/database.h"
#include "bench/support/recorder.h"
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

constexpr int kLedgerMonths = 10;  // the ledger's bills fall in January to October

QTemporaryDir* folder = nullptr;
dulo::db::Transaction* tx = nullptr;
sqlite3* raw = nullptr;
sqlite3* tuned = nullptr;  // with the program's sort tuning
int serial = 0;

// The delivered database with goods, stores, stock, costs and the posted ledger.
void makeDatabase() {
    QString error;
    if (!dulo::schema::createDeliveredDatabase(folder->path(), QStringLiteral("BENCH1"), &error)) {
        fprintf(stderr, "%s\n", error.toUtf8().constData());
        std::exit(1);
    }
    dulo::db::engine::RawDatabase db(folder->filePath(QStringLiteral("dulo.db")),
                                     dulo::db::engine::RawDatabase::ReadWrite);
    sqlite3* h = db.handle();
    exec(h, "BEGIN");
    exec(h, "INSERT INTO operators (op_id, op_name) VALUES (7, 'bench')");
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, "INSERT INTO store_coding (sc_id, sc_name) VALUES (?, ?)", -1, &s,
                             nullptr),
          h, "store");
    for (int i = 1; i <= kStores; ++i) {
        const std::string id = storeId(i);
        sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, ("库" + id).c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(s), h, "store");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_stmt* goods = nullptr;
    sqlite3_stmt* price = nullptr;
    sqlite3_stmt* stock = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units, "
                       "mtrl_unitsf, mtrl_convdig) VALUES (?, ?, ?, '个', '箱', 12)",
                       -1, &goods, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES (?, 2.5, 2.5)",
                       -1, &price, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty) VALUES (?, ?, "
                       "1000, 0)",
                       -1, &stock, nullptr);
    const char* const names[] = {"圆钢", "螺丝", "垫圈", "轴承", "齿轮", "弹簧", "阀门", "管件"};
    for (int g = 0; g < kGoods; ++g) {
        const std::string id = goodsId(g);
        const std::string name = names[g % 8] + std::to_string(g % 97);
        const std::string model = "M" + std::to_string(g % 31);
        sqlite3_bind_text(goods, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(goods, 3, model.c_str(), -1, SQLITE_TRANSIENT);
        for (sqlite3_stmt* st : {goods, price}) {
            sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(st), h, "goods");
            sqlite3_reset(st);
        }
        for (int i = 1; i <= kStores; ++i) {
            const std::string sc = storeId(i);
            sqlite3_bind_text(stock, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stock, 2, sc.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(stock), h, "stock");
            sqlite3_reset(stock);
        }
    }
    for (sqlite3_stmt* st : {goods, price, stock}) {
        sqlite3_finalize(st);
    }
    sqlite3_stmt* head = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, "
                       "bi_status) VALUES (?, '02', ?, ?, '生产部', 'bench', 1)",
                       -1, &head, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                       "bd_uprice) VALUES (?, ?, ?, ?, 1, 2.5)",
                       -1, &line, nullptr);
    unsigned lcg = 4711;
    for (int b = 1; b <= kLedgerBills; ++b) {
        char no[16];
        snprintf(no, sizeof no, "02%08d", b);
        char date[16];
        snprintf(date, sizeof date, "2026-%02d-%02d", 1 + b % kLedgerMonths, 1 + b % 28);
        sqlite3_bind_text(head, 1, no, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(head, 2, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(head, 3, storeId(1 + b % kStores).c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(head), h, "ledger");
        sqlite3_reset(head);
        for (int i = 1; i <= kLedgerLines; ++i) {
            lcg = lcg * 1103515245u + 12345u;
            const std::string id = goodsId(int((lcg >> 8) % kGoods));
            sqlite3_bind_text(line, 1, no, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(line, 2, i);
            sqlite3_bind_text(line, 3, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(line, 4, i % 3 == 0 ? "箱" : "个", -1, SQLITE_TRANSIENT);
            check(sqlite3_step(line), h, "ledger line");
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(head);
    sqlite3_finalize(line);
    exec(h, "COMMIT");
}

// A new goods-received bill of kLines lines in the current tables, open in a window; goods
// spread over the whole list, a third of them in boxes.
std::string newBill() {
    char no[16];
    snprintf(no, sizeof no, "01%08d", ++serial);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, "
                       "bi_status) VALUES (?, '01', '2026-12-14', 'S03', '生产部', 'bench', 1)",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, no, -1, SQLITE_TRANSIENT);
    check(sqlite3_step(s), raw, "bill");
    sqlite3_finalize(s);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                       "bd_uprice) VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &s, nullptr);
    for (int i = 1; i <= kLines; ++i) {
        const std::string id = goodsId((i * 97 + serial * 7919) % kGoods);
        const bool box = i % 3 == 0;
        sqlite3_bind_text(s, 1, no, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, i);
        sqlite3_bind_text(s, 3, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, box ? "箱" : "个", -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(s, 5, box ? 1 : 12);
        sqlite3_bind_double(s, 6, box ? 36 : 3);
        check(sqlite3_step(s), raw, "bill line");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    return no;
}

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

// --- the bare statements ------------------------------------------------------------------------

// The statements of posting and reversal, prepared once.
struct Bare {
    sqlite3_stmt* status = nullptr;
    sqlite3_stmt* posted = nullptr;
    sqlite3_stmt* cost = nullptr;
    sqlite3_stmt* setCost = nullptr;
    sqlite3_stmt* store = nullptr;
    sqlite3_stmt* setStore = nullptr;
    sqlite3_stmt* copyHead = nullptr;
    sqlite3_stmt* copyLines = nullptr;
    sqlite3_stmt* dropCurrent = nullptr;
    sqlite3_stmt* dropPosted = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;

    void prepare() {
        const std::pair<sqlite3_stmt**, const char*> all[] = {
            {&status, "SELECT bi_status FROM curr_bill WHERE bi_no = ?"},
            {&posted,
             "SELECT bi_status, (SELECT count(*) FROM bill_detail WHERE bi_no = ?) FROM bill "
             "WHERE bi_no = ?"},
            {&cost,
             "SELECT (SELECT coalesce(sum(ms_qntty), 0) FROM mtrl_store WHERE mtrl_id = ?), "
             "(SELECT count(*) FROM mtrl_price WHERE mtrl_id = ?), (SELECT bprice FROM "
             "mtrl_price WHERE mtrl_id = ?)"},
            {&setCost, "UPDATE mtrl_price SET bprice = ?, sprice1 = ? WHERE mtrl_id = ?"},
            {&store, "SELECT ms_qntty, tg_qntty FROM mtrl_store WHERE mtrl_id = ? AND sc_id = ?"},
            {&setStore,
             "UPDATE mtrl_store SET ms_qntty = coalesce(ms_qntty, 0) + ? WHERE mtrl_id = ? AND "
             "sc_id = ?"},
            {&copyHead,
             "INSERT INTO bill (bi_date, bi_dept, bi_handle, bi_master, bi_no, bi_operator, "
             "bi_rmk, bi_status, bt_id, sc_deptid, sc_handle, sc_id, sc_master) SELECT bi_date, "
             "bi_dept, bi_handle, bi_master, bi_no, bi_operator, bi_rmk, bi_status, bt_id, "
             "sc_deptid, sc_handle, sc_id, sc_master FROM curr_bill WHERE bi_no = ?"},
            {&copyLines,
             "INSERT INTO bill_detail (bd_fj1, bd_fj2, bd_item, bd_qntty, bd_rmk, bd_units, "
             "bd_uprice, bi_no, mtrl_id) SELECT bd_fj1, bd_fj2, bd_item, bd_qntty, bd_rmk, "
             "bd_units, bd_uprice, bi_no, mtrl_id FROM curr_bill_detail WHERE bi_no = ?"},
            {&dropCurrent, "DELETE FROM curr_bill WHERE bi_no = ?"},
            {&dropPosted, "DELETE FROM bill WHERE bi_no = ?"},
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
        };
        for (const auto& [stmt, sql] : all) {
            check(sqlite3_prepare_v2(raw, sql, -1, stmt, nullptr), raw, sql);
        }
    }

    static void text(sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.c_str(), int(v.size()), SQLITE_STATIC);
    }
    static void run(sqlite3_stmt* s) {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }

    // The cost step (sign +1 posting, -1 reversing) and the stock step of one line in `sc`.
    void line(const Line& l, const std::string& sc, double sign) {
        for (int i = 1; i <= 3; ++i) {
            text(cost, i, l.id);
        }
        sqlite3_step(cost);
        const double s = sqlite3_column_double(cost, 0);
        const double b = sqlite3_column_double(cost, 2);
        sqlite3_reset(cost);
        const double divisor = s + sign * l.q;
        const double next = divisor != 0 ? (s * b + sign * l.q * l.u) / divisor : b;
        sqlite3_bind_double(setCost, 1, std::round(next * 1000) / 1000);
        sqlite3_bind_double(setCost, 2, l.u);
        text(setCost, 3, l.id);
        run(setCost);
        text(store, 1, l.id);
        text(store, 2, sc);
        sqlite3_step(store);
        benchmark::DoNotOptimize(sqlite3_column_double(store, 0));
        sqlite3_reset(store);
        sqlite3_bind_double(setStore, 1, sign * l.q);
        text(setStore, 2, l.id);
        text(setStore, 3, sc);
        run(setStore);
    }

    void post(const std::string& no, const std::vector<Line>& lines) {
        run(begin);
        text(status, 1, no);
        run(status);
        for (const Line& l : lines) {
            line(l, "S03", 1);
        }
        for (sqlite3_stmt* s : {copyHead, copyLines, dropCurrent}) {
            text(s, 1, no);
            run(s);
        }
        run(commit);
    }

    void reverse(const std::string& no, const std::vector<Line>& lines) {
        run(begin);
        text(posted, 1, no);
        text(posted, 2, no);
        run(posted);
        for (const Line& l : lines) {
            line(l, "S03", -1);
        }
        text(dropPosted, 1, no);
        run(dropPosted);
        run(commit);
    }
};

Bare bare;

// Drops the current copy of a reversed bill, as closing the viewing window does.
void dropCopy(const std::string& no) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "DELETE FROM curr_bill WHERE bi_no = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(s), raw, "drop copy");
    sqlite3_finalize(s);
}

// --- opening the lists over the ledger ------------------------------------------------------

// One row as the bare side reads it: each column's text or number, as plain values.
struct BareRow {
    std::vector<std::string> texts;
    std::vector<double> numbers;
};

// The posted-bill query's argument.
std::map<std::string, std::string> postedState() {
    return {{"p_posted", std::to_string(int(dulo::client::BillState::Posted))}};
}

// The view's own SQL stepped through sqlite3 into plain rows, its arguments bound by name.
std::vector<BareRow> readBare(const QString& view, const std::map<std::string, std::string>& args,
                              sqlite3* db = raw) {
    sqlite3_stmt* s = dulo::bench::prepareView(db, view, args);
    std::vector<BareRow> rows;
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        BareRow r;
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                r.texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            } else {
                r.numbers.push_back(sqlite3_column_double(s, c));
            }
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    return rows;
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
        std::vector<BareRow> rows;
        state.SetIterationTime(secondsOf([&] {
            rows = readBare(QStringLiteral("dw_bill_collect"),
                            {{"dt1", from}, {"dt2", to}, {"bttype", "02"}}, tuned);
        }));
        state.counters["rows"] = double(rows.size());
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
        std::vector<BareRow> rows;
        state.SetIterationTime(
            secondsOf([&] { rows = readBare(QStringLiteral("dw_qury_bill"), postedState()); }));
        state.counters["rows"] = double(rows.size());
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
DULO_BENCHMARK(BM_CollectLedgerSystem)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    fprintf(stderr, "building %d goods x %d stores and a ledger of %d lines ...\n", kGoods, kStores,
            kLedgerBills * kLedgerLines);
    makeDatabase();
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
    bare.prepare();

    dulo::bench::registerPostingCases(
        {tx, newBill, billOf, copyBack, dropCopy,
         [](const std::string& no, const std::vector<Line>& lines) { bare.post(no, lines); },
         [](const std::string& no, const std::vector<Line>& lines) { bare.reverse(no, lines); }});
    dulo::bench::Recorder recorder;
    dulo::bench::runInterleaved(argc, argv, &recorder);
    const bool met = dulo::bench::printRatios(
        recorder, "ratio (embedded)",
        {{"posting / bare statements", "BM_PostSystem", "BM_PostBare", 1.5},
         {"reverse posting / bare statements", "BM_ReverseSystem", "BM_ReverseBare", 1.5},
         {"posted-bill query / straight read", "BM_QuerySystem", "BM_QueryBare", 1.5},
         {"statistics, a month / straight read", "BM_CollectMonthSystem", "BM_CollectMonthBare",
          1.5},
         {"statistics, all / straight read", "BM_CollectLedgerSystem", "BM_CollectLedgerBare",
          1.5}});
    const bool held = dulo::bench::printLimits(
        recorder, {{"statistics over the ledger, open", "BM_CollectLedgerSystem", 4000, 600}});
    benchmark::Shutdown();
    for (sqlite3_stmt* s : {bare.status, bare.posted, bare.cost, bare.setCost, bare.store,
                            bare.setStore, bare.copyHead, bare.copyLines, bare.dropCurrent,
                            bare.dropPosted, bare.begin, bare.commit}) {
        sqlite3_finalize(s);
    }
    return met && held ? 0 : 2;
}
