// The windows as the operator waits for them: from the click on the main menu's item to the
// window's grid holding its rows and painted once, for the stock query, the posted-bill query,
// the bill statistics and the goods grid; and a 1,000-line goods-received bill posted through
// its window's command until the window answers again, then the operator's next write there.
// Each is held against its floor in the same run: the window's own SQL stepped through sqlite3
// into compact rows of the file's own encoding, over the same rows and in the order the window
// shows them, sorted by hand only where the SQL leaves that order to the window (for the
// posting, the booking alone). For the stock query and the statistics, the engine's part of the
// floor as well: the SQL stepped alone (BM_*Steps), which at 10^6 lines is the statistics' goal.
//
// One database per run, of --rows=N rows in every grid (100,000 unless given): N goods with
// their costs, N stock rows (N/10 goods in 10 stores) and a posted ledger of N one-line
// goods-received bills. Besides the time, each window's memory: the whole process's peak
// (peak_MB), and the window's own, as the resident memory and the heap in use after the grid is
// filled less what they were before the click (own_rss_MB, own_heap_MB).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/database.h"
#include "bench/support/recorder.h"
#include "bench/support/rows.h"
#include "client/admin/admin_windows.h"
#include "client/app/application.h"
#include "client/app/n_connectservice.h"
#include "client/app/w_main_window.h"
#include "client/app/w_user_login.h"
#include "client/bills/bills_windows.h"
#include "client/bills/posting.h"
#include "client/bills/w_public_bill.h"
#include "client/billtables/bill_state.h"
#include "client/codes/codes_windows.h"
#include "client/codes/w_mtrl_mng.h"
#include "client/lists/lists_windows.h"
#include "client/lists/w_bill_collect.h"
#include "client/lists/w_qury_bill.h"
#include "client/menu/m_main_menu.h"
#include "client/products/products_windows.h"
#include "client/schema/delivered.h"
#include "client/stock/stock_windows.h"
#include "client/stock/w_store_query.h"
#include "runtime/db/engine.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/testing/driver.h"
#include "runtime/ui/window.h"
#include "runtime/view/definition.h"

namespace {

using namespace dulo;

constexpr const char* kPassword = "BENCH1";
constexpr int kStores = 10;
// The lines of the bill posted through its window (at most the rows of a short run).
const int kPostedLines = dulo::bench::benchRows(1000);

int rows = 100000;
QTemporaryDir* folder = nullptr;
sqlite3* raw = nullptr;  // the floors' own connection to the same file
// The statistics' floor's connection: the engine tuned as the program's connection is, so that
// the floor sorts with the same helper threads and cache as the window. Its cache is given back
// after each floor, so that it does not count in the next window's memory.
sqlite3* tuned = nullptr;

using dulo::bench::check;
using dulo::bench::exec;

std::string goodsId(int i) {
    char id[16];
    snprintf(id, sizeof id, "%06d", i);
    return id;
}

std::string storeId(int i) {
    char id[16];
    snprintf(id, sizeof id, "%03d", i);
    return id;
}

// A prepared statement run once per row: bind, step, reset.
struct Insert {
    sqlite3* db;
    sqlite3_stmt* s = nullptr;
    Insert(sqlite3* h, const char* sql) : db(h) {
        check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h, sql);
    }
    ~Insert() { sqlite3_finalize(s); }
    Insert& text(int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& number(int i, double v) {
        sqlite3_bind_double(s, i, v);
        return *this;
    }
    void run() {
        check(sqlite3_step(s), db, sqlite3_sql(s));
        sqlite3_reset(s);
    }
};

// The delivered database with the run's rows, in one transaction.
void makeDatabase() {
    QString error;
    if (!schema::createDeliveredDatabase(folder->path(), QString::fromLatin1(kPassword), &error)) {
        fprintf(stderr, "cannot make the bench database: %s\n", error.toUtf8().constData());
        std::exit(1);
    }
    db::engine::RawDatabase file(folder->filePath(QStringLiteral("dulo.db")),
                                 db::engine::RawDatabase::ReadWrite);
    sqlite3* h = file.handle();
    exec(h, "BEGIN");
    {
        Insert store(h, "INSERT INTO store_coding (sc_id, sc_name) VALUES (?, ?)");
        Insert right(h,
                     "INSERT INTO oprt_power (oprt_id, op_id, sc_id) SELECT ?, op_id, ? FROM "
                     "operators WHERE op_name = '超级用户'");
        for (int i = 1; i <= kStores; ++i) {
            store.text(1, storeId(i)).text(2, std::to_string(i) + "号库").run();
            right.number(1, i).text(2, storeId(i)).run();
        }
        Insert goods(h,
                     "INSERT INTO mtrl_coding (mtrl_id, mtrl_name, mtrl_fj1, mtrl_units, "
                     "mtrl_unitsf, mtrl_convdig) VALUES (?, ?, ?, '个', '箱', 12)");
        Insert price(h, "INSERT INTO mtrl_price (mtrl_id, bprice, sprice1) VALUES (?, ?, ?)");
        Insert stock(h,
                     "INSERT INTO mtrl_store (mtrl_id, sc_id, ms_qntty, tg_qntty, qntty_up, "
                     "qntty_down, uprice) VALUES (?, ?, ?, ?, 0, 0, 0)");
        const char* const names[] = {"螺钉", "螺母", "垫圈", "轴承",
                                     "齿轮", "弹簧", "阀门", "法兰"};
        unsigned lcg = 12345;  // a fixed start: every run measures the same rows
        auto next = [&] { return lcg = lcg * 1103515245u + 12345u; };
        for (int g = 0; g < rows; ++g) {
            const std::string id = goodsId(g);
            goods.text(1, id)
                .text(2, names[(next() >> 8) % 8] + std::to_string((next() >> 8) % 500))
                .text(3, "M" + std::to_string((next() >> 8) % 200) + "x" +
                             std::to_string((next() >> 8) % 90))
                .run();
            const double cost = double((next() >> 8) % 100000) / 1000.0;
            price.text(1, id).number(2, cost).number(3, cost).run();
        }
        // N/10 goods in every store.
        for (int g = 0; g < rows / kStores; ++g) {
            for (int s = 1; s <= kStores; ++s) {
                stock.text(1, goodsId(g))
                    .text(2, storeId(s))
                    .number(3, double((next() >> 8) % 200))
                    .number(4, double((next() >> 8) % 5))
                    .run();
            }
        }
        // The ledger: one-line goods-received bills, dated in the order they were numbered over
        // ten months as a year's work is, on goods of those in stock; numbered apart from the
        // numbers the bill window takes.
        Insert head(h,
                    "INSERT INTO bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, "
                    "bi_status) VALUES (?, '01', ?, ?, '生产部', '超级用户', 1)");
        Insert line(h,
                    "INSERT INTO bill_detail (bi_no, bd_item, mtrl_id, bd_units, bd_qntty, "
                    "bd_uprice) VALUES (?, 1, ?, ?, ?, 2.5)");
        const QDate first(2026, 1, 1);
        for (int b = 0; b < rows; ++b) {
            char no[16];
            snprintf(no, sizeof no, "019%07d", b);
            const QDate day = first.addDays(qint64(b) * 300 / rows);
            head.text(1, no)
                .text(2, day.toString(Qt::ISODate).toStdString())
                .text(3, storeId(1 + int((next() >> 8) % kStores)))
                .run();
            const bool box = b % 3 == 0;
            line.text(1, no)
                .text(2, goodsId(int((next() >> 8) % unsigned(rows / kStores))))
                .text(3, box ? "箱" : "个")
                .number(4, box ? 1 : 12)
                .run();
        }
    }
    exec(h, "COMMIT");
    exec(h, "ANALYZE");
}

// --- the application as the operator starts it -------------------------------------------

class BenchApplication : public client::Application {
  public:
    BenchApplication() {
        client::registerCodesWindows(windows());
        client::registerStockWindows(windows());
        client::registerBillWindows(windows());
        client::registerListWindows(windows());
        client::registerAdminWindows(windows());
        client::registerBillCollect(windows());
        client::registerProductWindows(windows());
    }
    ui::Menu* createMainMenu() override { return new client::m_main_menu; }
};

BenchApplication* application = nullptr;
ui::testing::Driver* driver = nullptr;
// Windows are held so that one that closes meanwhile reads as gone: the benchmark then fails
// with its reason instead of reaching into it.
QPointer<client::w_main_window> frame;

// Connects as the start-up does and logs in as the administrator through the login window.
void logIn() {
    application->loadSettings();
    if (client::n_connectservice(*application).of_connectdb() != 0) {
        fprintf(stderr, "cannot connect: %s\n",
                application->sqlca.sqlErrText().toUtf8().constData());
        std::exit(1);
    }
    driver->onResponse<client::w_user_login>([](client::w_user_login& w) {
        driver->choose(w.ddlb_1, QStringLiteral("超级用户"));
        driver->type(w.sle_2, QString::fromLatin1(kPassword));
        driver->click(w.cb_ok);
    });
    frame = driver->open<client::w_main_window>();
    if (!ui::isValid(frame)) {
        fprintf(stderr, "the login did not open the frame\n");
        std::exit(1);
    }
    driver->idle();
}

// --- memory ----------------------------------------------------------------------------------

struct Memory {
    double rssMb = 0;
    double heapMb = 0;
};

double statusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0) {
            return std::stod(line.substr(n)) / 1024.0;
        }
    }
    return 0;
}

// What the process holds now; freed memory is first given back, so that what the last run
// left does not count for the next.
Memory memoryNow(bool trim) {
    if (trim) {
        malloc_trim(0);
    }
    const struct mallinfo2 m = mallinfo2();
    return {statusMb("VmRSS:"), double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0)};
}

template <typename Work>
double secondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// --- the windows ------------------------------------------------------------------------------

// The menu item opens the window; the clock stops when its grid has its rows and has painted.
// A work window that is a response window holds the click until it closes: it is measured and
// closed as it opens, through the driver's script.
template <class W>
void openWindow(benchmark::State& state, const char* item, ui::DataWindow W::*grid,
                bool response = false) {
    for (auto _ : state) {
        if (!frame) {
            state.SkipWithError("the frame is gone");
            return;
        }
        const Memory before = memoryNow(true);
        Memory after;
        int shown = -1;
        std::chrono::steady_clock::time_point start;
        std::chrono::steady_clock::duration took{};
        const auto filled = [&](W& w) {
            (w.*grid).viewport()->repaint();
            took = std::chrono::steady_clock::now() - start;
            after = memoryNow(false);
            shown = (w.*grid)->rowCount();
            ui::close(&w);
        };
        if (response) {
            driver->onResponse<W>(filled);
        }
        start = std::chrono::steady_clock::now();
        const bool clicked = driver->click(*frame->menu(), QString::fromUtf8(item));
        if (clicked && !response) {
            driver->idle();
            if (QPointer<W> w = ui::findWindow<W>()) {
                filled(*w);
            }
        }
        driver->idle();
        if (shown < 0) {
            state.SkipWithError("the window did not open");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        state.counters["rows"] = shown;
        state.counters["own_rss_MB"] = after.rssMb - before.rssMb;
        state.counters["own_heap_MB"] = after.heapMb - before.heapMb;
    }
}

void BM_StockWindow(benchmark::State& state) {
    openWindow<client::w_store_query>(state, "m_库存查询", &client::w_store_query::dw_1);
}
void BM_QueryWindow(benchmark::State& state) {
    openWindow<client::w_qury_bill>(state, "m_单据查询", &client::w_qury_bill::dw_1, true);
}
void BM_CollectWindow(benchmark::State& state) {
    openWindow<client::w_bill_collect>(state, "m_单据统计", &client::w_bill_collect::dw_1);
}
void BM_GoodsWindow(benchmark::State& state) {
    openWindow<client::w_mtrl_mng>(state, "m_mtrlmng", &client::w_mtrl_mng::dw_2, true);
}

// --- the floors: the window's own SQL into plain rows, in the order the window shows them ----

// The view's SQL read by hand on the floors' connection, sorted where the window sorts.
dulo::bench::Shown readShown(const char* view, const std::map<std::string, std::string>& args,
                             const std::vector<std::pair<std::string, bool>>& sort = {},
                             sqlite3* db = raw) {
    return dulo::bench::readShown(db, QString::fromLatin1(view), args, sort);
}

// The statistics' arguments as the window opens them: goods received over the posted bills'
// whole period, which the postings of the run lengthen.
std::map<std::string, std::string> collectArgs() {
    sqlite3_stmt* s = nullptr;
    const char* sql = "SELECT min(bi_date), max(bi_date) FROM bill";
    check(sqlite3_prepare_v2(raw, sql, -1, &s, nullptr), raw, sql);
    check(sqlite3_step(s), raw, sql);
    const auto date = [&](int c) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
    };
    std::map<std::string, std::string> args{{"dt1", date(0)}, {"dt2", date(1)}, {"bttype", "01"}};
    sqlite3_finalize(s);
    return args;
}

// The engine's part of a floor: the view's SQL stepped to its end alone.
void steps(benchmark::State& state, const char* view,
           const std::map<std::string, std::string>& args, sqlite3* db = raw) {
    for (auto _ : state) {
        std::size_t n = 0;
        state.SetIterationTime(
            secondsOf([&] { n = dulo::bench::stepAlone(db, QString::fromLatin1(view), args); }));
        state.counters["rows"] = double(n);
    }
}

void floor(benchmark::State& state, const std::function<dulo::bench::Shown()>& read) {
    for (auto _ : state) {
        const Memory before = memoryNow(true);
        dulo::bench::Shown got;
        state.SetIterationTime(secondsOf([&] { got = read(); }));
        const Memory after = memoryNow(false);
        state.counters["rows"] = double(got.order.size());
        state.counters["own_rss_MB"] = after.rssMb - before.rssMb;
        state.counters["own_heap_MB"] = after.heapMb - before.heapMb;
    }
}

void BM_StockFloor(benchmark::State& state) {
    floor(state, [] {
        return readShown("dw_store_query", {}, {{"mtrl_name", true}, {"mtrl_fj1", true}});
    });
}
void BM_QueryFloor(benchmark::State& state) {
    floor(state, [] {
        return readShown("dw_qury_bill",
                         {{"p_posted", std::to_string(int(client::BillState::Posted))}},
                         {{"bi_date", false}});
    });
}
// The statistics' SQL orders its rows as the window shows them.
void BM_CollectFloor(benchmark::State& state) {
    floor(state, [] { return readShown("dw_bill_collect", collectArgs(), {}, tuned); });
    sqlite3_db_release_memory(tuned);
}
void BM_StockSteps(benchmark::State& state) {
    steps(state, "dw_store_query", {});
}
void BM_CollectSteps(benchmark::State& state) {
    steps(state, "dw_bill_collect", collectArgs(), tuned);
    sqlite3_db_release_memory(tuned);
}
void BM_GoodsFloor(benchmark::State& state) {
    floor(state, [] { return readShown("dw_mtrl_grid_edit", {}, {{"mtrl_id", true}}); });
}

// --- posting as the operator waits for it -------------------------------------------------------

// The goods of line `i` of the `serial`th bill posted: apart within a bill, other goods in the
// next bill.
std::string lineGoods(int i, int serial) {
    return goodsId((i * 97 + serial * 7919) % (rows / kStores));
}

// Why the bill window cannot go on: it closed, or it showed a box the operator did not expect
// (empty: neither).
std::string billTrouble(const QPointer<client::w_public_bill>& w) {
    if (!w) {
        return "the bill window closed";
    }
    if (!driver->boxes().empty()) {
        return "the bill window said: " + driver->boxes().back().text.toStdString();
    }
    return {};
}

// The open goods-received window's new bill made ready to post as the operator makes it: the
// store chosen and the department typed in the header, then each line's goods code typed after
// the lines already there (the window gives the quantity 1 and the goods' last price). Answers
// what stopped it, or an empty text.
std::string fillBill(const QPointer<client::w_public_bill>& w, int serial) {
    driver->clearBoxes();
    driver->chooseCell(w->dw_1, 1, QStringLiteral("sc_id"), QStringLiteral("3号库"));
    if (w) {
        driver->typeCell(w->dw_1, 1, QStringLiteral("bi_dept"), QStringLiteral("生产部"));
    }
    int line = 1;
    while (w && !w->dw_2->getItemString(line, QStringLiteral("mtrl_id")).isNull()) {
        ++line;
    }
    for (; line <= kPostedLines && billTrouble(w).empty(); ++line) {
        driver->typeCell(w->dw_2, line, QStringLiteral("mtrl_id"),
                         QString::fromStdString(lineGoods(line, serial)));
    }
    return billTrouble(w);
}

QPointer<client::w_public_bill> billWindow() {
    QPointer<client::w_public_bill> w = ui::findWindow<client::w_public_bill>();
    if (!w && frame) {
        driver->click(*frame->menu(), QStringLiteral("m_stin"));
        driver->idle();
        w = ui::findWindow<client::w_public_bill>();
    }
    return w;
}

// Posting through the window: the click on 过账, the answer yes, until the window shows the next
// new bill; then the operator types the goods code of that bill's first line.
void BM_PostWindow(benchmark::State& state) {
    static int serial = 0;
    double nextWrite = 0;
    for (auto _ : state) {
        const QPointer<client::w_public_bill> w = billWindow();
        if (!w) {
            state.SkipWithError("the bill window did not open");
            return;
        }
        if (const std::string trouble = fillBill(w, ++serial); !trouble.empty()) {
            state.SkipWithError(trouble.c_str());
            return;
        }
        const QString posted = w->curr_bino;
        driver->answerBoxes({1});
        state.SetIterationTime(secondsOf([&] {
            driver->click(w->cb_save);
            driver->idle();
            if (w) {
                w->dw_2.viewport()->repaint();
            }
        }));
        // The question was the one box; any other is trouble.
        if (w && driver->boxes().size() == 1) {
            driver->clearBoxes();
        }
        if (const std::string trouble = billTrouble(w); !trouble.empty()) {
            state.SkipWithError(trouble.c_str());
            return;
        }
        if (w->curr_bino == posted) {
            state.SkipWithError("the bill was not posted");
            return;
        }
        nextWrite = secondsOf([&] {
            driver->typeCell(w->dw_2, 1, QStringLiteral("mtrl_id"),
                             QString::fromStdString(goodsId(7)));
            driver->idle();
        });
        if (const std::string trouble = billTrouble(w); !trouble.empty()) {
            state.SkipWithError(trouble.c_str());
            return;
        }
        state.counters["next_write_ms"] = nextWrite * 1000;
    }
}

// The floor: a bill of the same lines booked by the posting alone, without the window.
void BM_PostFloor(benchmark::State& state) {
    static int serial = 0;
    for (auto _ : state) {
        ++serial;
        char no[16];
        snprintf(no, sizeof no, "018%07d", serial);
        exec(raw, "BEGIN IMMEDIATE");
        {
            Insert head(raw,
                        "INSERT INTO curr_bill (bi_no, bt_id, bi_date, bi_operator, bi_status, "
                        "sc_id, bi_dept) VALUES (?, '01', '2026-12-14', '超级用户', 1, '003', "
                        "'生产部')");
            head.text(1, no).run();
            Insert line(raw,
                        "INSERT INTO curr_bill_detail (bi_no, bd_item, mtrl_id, bd_units, "
                        "bd_qntty, bd_uprice) SELECT ?, ?, mtrl_id, '个', 1, sprice1 FROM "
                        "mtrl_price WHERE mtrl_id = ?");
            for (int i = 1; i <= kPostedLines; ++i) {
                line.text(1, no).number(2, i).text(3, lineGoods(i, serial)).run();
            }
        }
        exec(raw, "COMMIT");
        const std::optional<client::PostingBill> bill = client::readCurrentBill(
            application->sqlca, QStringLiteral("01"), QString::fromLatin1(no));
        if (!bill) {
            state.SkipWithError("the bill was not read");
            return;
        }
        client::PostingResult result;
        state.SetIterationTime(
            secondsOf([&] { result = client::postBill(application->sqlca, *bill); }));
        if (!result.ok) {
            const std::string why = "the bill was not booked: " + result.reason.toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            rows = std::max(1000, std::atoi(argv[i] + 7));
        } else {
            args.push_back(argv[i]);
        }
    }
    rows = dulo::bench::benchRows(rows, 100);
    int count = int(args.size());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(count, args.data());
    QTemporaryDir dir;
    folder = &dir;
    fprintf(stderr, "building a database of %d rows per grid ...\n", rows);
    makeDatabase();
    QDir::setCurrent(dir.path());
    db::engine::RawDatabase rawDb(dir.filePath(QStringLiteral("dulo.db")),
                                  db::engine::RawDatabase::ReadWrite);
    raw = rawDb.handle();
    exec(raw, "PRAGMA foreign_keys = ON");
    db::engine::RawDatabase tunedDb(dir.filePath(QStringLiteral("dulo.db")),
                                    db::engine::RawDatabase::ReadWrite);
    tuned = tunedDb.handle();
    for (const char* sql : db::engine::kSortTuning) {
        exec(tuned, sql);
    }

    BenchApplication app;
    application = &app;
    auto d = std::make_unique<ui::testing::Driver>();
    driver = d.get();
    logIn();

    // One opening a run: the repetitions give the median.
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"BM_StockSteps", BM_StockSteps},     {"BM_StockFloor", BM_StockFloor},
        {"BM_StockWindow", BM_StockWindow},   {"BM_QueryFloor", BM_QueryFloor},
        {"BM_QueryWindow", BM_QueryWindow},   {"BM_CollectSteps", BM_CollectSteps},
        {"BM_CollectFloor", BM_CollectFloor}, {"BM_CollectWindow", BM_CollectWindow},
        {"BM_GoodsFloor", BM_GoodsFloor},     {"BM_GoodsWindow", BM_GoodsWindow},
        {"BM_PostFloor", BM_PostFloor},       {"BM_PostWindow", BM_PostWindow},
    };
    for (const auto& [name, run] : cases) {
        dulo::bench::measuredOnce(name, run);
    }

    dulo::bench::Recorder recorder;
    // Three repetitions of the large runs unless the command line says otherwise.
    dulo::bench::runInterleaved(count, args.data(), &recorder, rows >= 1000000 ? 3 : 5);
    const bool met = dulo::bench::printRatios(
        recorder, "ratio (window / floor)",
        {{"stock query, open", "BM_StockWindow", "BM_StockFloor", 1.5},
         {"posted-bill query, open", "BM_QueryWindow", "BM_QueryFloor", 1.5},
         {"statistics, open", "BM_CollectWindow", "BM_CollectFloor", 1.5},
         {"goods grid, open", "BM_GoodsWindow", "BM_GoodsFloor", 1.5},
         {"posting, until the window answers", "BM_PostWindow", "BM_PostFloor", 1.5}});
    bool held = true;
    if (rows >= 1000000) {
        // The statistics at this size is bound by its SQL: the goal is the SQL stepped alone.
        const bool bound =
            dulo::bench::printRatios(recorder, "ratio (window / its SQL stepped alone)",
                                     {{"statistics over 10^6 lines, open", "BM_CollectWindow",
                                       "BM_CollectSteps", 1.1, 600}});
        held = dulo::bench::printLimits(
            recorder, {{"stock query over 10^6 rows, open", "BM_StockWindow", 2000, 350}});
        held = held && bound;
    }
    benchmark::Shutdown();
    const bool ran = recorder.noneFailed();
    ui::close(frame);
    d.reset();
    return met && held && ran ? 0 : 2;
}
