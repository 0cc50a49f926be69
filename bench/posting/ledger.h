/*
 * Builds and drives the database the posting benchmarks book on. makeLedger creates the delivered
 * database in a folder and fills it, in one transaction, with stores, goods that each have a price
 * and a stock row in every store, and a ledger of posted bills. newBill then adds one pending bill
 * to the current tables and returns its number. Bare holds the bare posting path: prepare() must
 * run on an open handle before post() or reverse(), both book each line through line() in store
 * S03, and finalize() releases the statements when the runs are done.
 */
#pragma once
// The database both embedded posting benchmarks book on (goods in stores, their costs and a
// posted ledger), the pending bills they post, and the bare side: the statements of posting and
// reversal prepared straight through the sqlite3 C API.

#include <sqlite3.h>

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/posting/posting_cases.h"
#include "bench/support/database.h"
#include "client/schema/delivered.h"
#include "runtime/db/engine.h"

namespace dulo::bench {

constexpr int kLedgerMonths = 10;  // the ledger's bills fall in January to October

// The delivered database with goods, stores, stock, costs and the posted ledger.
inline void makeLedger(const QString& folder) {
    // createDeliveredDatabase makes the schema in `folder`; on failure its message goes to stderr
    // and the program exits with 1, since no benchmark can run without the database.
    QString error;
    if (!schema::createDeliveredDatabase(folder, QStringLiteral("BENCH1"), &error)) {
        fprintf(stderr, "%s\n", error.toUtf8().constData());
        std::exit(1);
    }
    // Opened read-write on the dulo.db file the call above created; every insert below goes
    // through its raw handle h.
    db::engine::RawDatabase db(QDir(folder).filePath(QStringLiteral("dulo.db")),
                               db::engine::RawDatabase::ReadWrite);
    sqlite3* h = db.handle();
    // One transaction wraps the whole fill and is committed at the end, so the inserts are not
    // each committed on their own.
    exec(h, "BEGIN");
    exec(h, "INSERT INTO operators (op_id, op_name) VALUES (7, 'bench')");
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, "INSERT INTO store_coding (sc_id, sc_name) VALUES (?, ?)", -1, &s,
                             nullptr),
          h, "store");
    // Stores are S01 to S10 when kStores is 10, and each name is a fixed prefix followed by its
    // code.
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
    // Each goods gets a name from the eight prefixes plus g % 97 and a model of M plus g % 31, so
    // names and models repeat across goods; g = 9 gives prefix 1 with 9 and model M9.
    for (int g = 0; g < kGoods; ++g) {
        const std::string id = goodsId(g);
        const std::string name = names[g % 8] + std::to_string(g % 97);
        const std::string model = "M" + std::to_string(g % 31);
        sqlite3_bind_text(goods, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(goods, 3, model.c_str(), -1, SQLITE_TRANSIENT);
        // The goods and price statements both take the code as parameter 1, so one loop binds and
        // steps both; the goods statement's name and model were bound just above.
        for (sqlite3_stmt* st : {goods, price}) {
            sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(st), h, "goods");
            sqlite3_reset(st);
        }
        // A stock row of 1000 for this goods in every store, so each goods starts with 10,000 in
        // all when kStores is 10; that total is the stock the cost step averages against.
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
    // A fixed-seed linear congruential step picks each ledger line's goods from its bits above the
    // lowest eight, so every build fills the same lines.
    unsigned lcg = 4711;
    for (int b = 1; b <= kLedgerBills; ++b) {
        char no[16];
        // Bill numbers are 02 followed by the serial in eight digits, so b = 1 gives 0200000001;
        // newBill's 01 prefix keeps pending bills apart from these.
        snprintf(no, sizeof no, "02%08d", b);
        char date[16];
        // b % kLedgerMonths runs 0 to 9 and b % 28 runs 0 to 27, so dates stay in months 1 to 10
        // and days 1 to 28; b = 10 gives 2026-01-11 and store S01.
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
            // Every third line takes the second unit string and the rest take the first, each
            // always quantity 1 at 2.5.
            sqlite3_bind_text(line, 4, i % 3 == 0 ? "箱" : "个", -1, SQLITE_TRANSIENT);
            check(sqlite3_step(line), h, "ledger line");
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(head);
    sqlite3_finalize(line);
    exec(h, "COMMIT");
}

// A new goods-received bill of `lines` lines in the current tables, open in a window; goods
// spread over the whole list, a third of them in boxes.
inline std::string newBill(sqlite3* raw, int serial, int lines = kLines) {
    // The number is 01 followed by `serial` in eight digits, so serial 7 gives 0100000007.
    char no[16];
    snprintf(no, sizeof no, "01%08d", serial);
    sqlite3_stmt* s = nullptr;
    // The head is fixed at type 01, one date and store S03, which is also the store Bare books
    // every line in.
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
    for (int i = 1; i <= lines; ++i) {
        const std::string id = goodsId((i * 97 + serial * 7919) % kGoods);
        const bool box = i % 3 == 0;
        sqlite3_bind_text(s, 1, no, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, i);
        sqlite3_bind_text(s, 3, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, box ? "箱" : "个", -1, SQLITE_TRANSIENT);
        // A box line is 1 at 36 and every other line is 12 at 3; 36 is twelve times 3, and 12 is
        // the mtrl_convdig makeLedger gives each goods.
        sqlite3_bind_double(s, 5, box ? 1 : 12);
        sqlite3_bind_double(s, 6, box ? 36 : 3);
        check(sqlite3_step(s), raw, "bill line");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    return no;
}

// The statements of posting and reversal on `raw`, prepared once.
struct Bare {
    sqlite3* raw = nullptr;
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

    // Prepares all twelve statements on `db`, each passed to check with its own SQL as the label;
    // this must run before post(), reverse() or line().
    void prepare(sqlite3* db) {
        raw = db;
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

    // SQLITE_STATIC binds without copying, so `v` must stay alive until the statement is stepped;
    // every caller here binds and steps within one call and rebinds before the next step.
    static void text(sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_text(s, i, v.c_str(), int(v.size()), SQLITE_STATIC);
    }
    // Steps past every row the statement yields, discarding them, then resets it so it can be
    // bound and stepped again.
    static void run(sqlite3_stmt* s) {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }

    // The cost step (sign +1 posting, -1 reversing) and the stock step of one line in `sc`.
    void line(const Line& l, const std::string& sc, double sign) {
        // The cost query uses the goods code in all three of its subqueries, so the code is bound
        // three times.
        for (int i = 1; i <= 3; ++i) {
            text(cost, i, l.id);
        }
        sqlite3_step(cost);
        // Column 0 is the goods' stock summed over all stores, or 0 when it has none; column 2 is
        // its current bprice.
        const double s = sqlite3_column_double(cost, 0);
        const double b = sqlite3_column_double(cost, 2);
        sqlite3_reset(cost);
        // This is a moving average over the whole stock. Posting 12 at 3 on 10,000 at 2.5 gives
        // 25,036 / 10,012 = 2.5006, stored as 2.501 after rounding to three decimals, and
        // reversing the same line from there gives 2.500 again. A zero divisor keeps the old price
        // instead of dividing.
        const double divisor = s + sign * l.q;
        const double next = divisor != 0 ? (s * b + sign * l.q * l.u) / divisor : b;
        sqlite3_bind_double(setCost, 1, std::round(next * 1000) / 1000);
        sqlite3_bind_double(setCost, 2, l.u);
        text(setCost, 3, l.id);
        run(setCost);
        text(store, 1, l.id);
        text(store, 2, sc);
        // The store row is read and its quantity passed to DoNotOptimize, so the read stays part
        // of the timed booking.
        sqlite3_step(store);
        benchmark::DoNotOptimize(sqlite3_column_double(store, 0));
        sqlite3_reset(store);
        // The stock moves by the signed quantity, and coalesce counts a missing quantity as 0.
        sqlite3_bind_double(setStore, 1, sign * l.q);
        text(setStore, 2, l.id);
        text(setStore, 3, sc);
        run(setStore);
    }

    void post(const std::string& no, const std::vector<Line>& lines) {
        // BEGIN IMMEDIATE takes the write lock at the start, so the reads and writes below run as
        // one booking.
        run(begin);
        text(status, 1, no);
        run(status);
        for (const Line& l : lines) {
            line(l, "S03", 1);
        }
        // The head is copied from curr_bill before dropCurrent deletes it, so this order of the
        // three statements must hold.
        for (sqlite3_stmt* s : {copyHead, copyLines, dropCurrent}) {
            text(s, 1, no);
            run(s);
        }
        run(commit);
    }

    void reverse(const std::string& no, const std::vector<Line>& lines) {
        run(begin);
        // The posted-check query takes the bill number twice, once for the line count and once for
        // the head.
        text(posted, 1, no);
        text(posted, 2, no);
        run(posted);
        // Each line runs with sign -1, which undoes its stock and averages its cost back out.
        for (const Line& l : lines) {
            line(l, "S03", -1);
        }
        text(dropPosted, 1, no);
        run(dropPosted);
        run(commit);
    }

    // Releases all twelve statements; booking afterwards needs prepare() again.
    void finalize() {
        for (sqlite3_stmt* s : {status, posted, cost, setCost, store, setStore, copyHead, copyLines,
                                dropCurrent, dropPosted, begin, commit}) {
            sqlite3_finalize(s);
        }
    }
};

}  // namespace dulo::bench
