// Posting and reverse posting of goods-received bills of 10, 100 and 1,000 lines through the
// system's own code on the network edition's PostgreSQL server (ODBC), against the same
// statements in the server's words prepared once and sent straight through libpq, on a database
// of 100,000 goods in 10 stores with a posted ledger of 1,000,000 lines. Both sides read and lock
// the bill as stored and book the same kind of bill on the same rows; only the booking itself is
// timed, the bill's set-up is not.
// Small bills are what store keepers post most: there a fixed cost a posting would show.
//
// The server is the one the tests use: DULO_TEST_PGHOST, DULO_TEST_PGPORT, DULO_TEST_PGUSER and
// DULO_TEST_PGPASSWORD (`eval "$(scripts/postgres.sh start)"` starts one); the benchmark makes a
// database of its own there and drops it at the end.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/posting/posting_cases.h"
#include "bench/support/recorder.h"
#include "client/bills/posting.h"
#include "client/schema/delivered.h"
#include "client/settings/settings.h"
#include "runtime/db/dialect.h"
#include "runtime/db/transaction.h"

namespace {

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

dulo::db::Transaction* tx = nullptr;
PGconn* raw = nullptr;
int serial = 0;

[[noreturn]] void fail(const std::string& what) {
    fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

std::string number(double v) {
    char text[32];
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}

PGconn* connectTo(const dulo::client::ServerSettings& s) {
    const QByteArray host = s.host.toUtf8();
    const QByteArray port = QByteArray::number(s.port);
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    const QByteArray database = s.database.toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.constData(),     port.constData(),     user.constData(),
                            password.constData(), database.constData(), nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    if (PQstatus(c) != CONNECTION_OK) {
        fail(std::string("cannot reach the server: ") + PQerrorMessage(c));
    }
    return c;
}

void exec(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail(sql + ": " + PQresultErrorMessage(r));
    }
    PQclear(r);
}

// Runs `sql` with the texts `params` as $1, $2, …
void execParams(PGconn* c, const std::string& sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    PGresult* r = PQexecParams(c, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail(sql + ": " + PQresultErrorMessage(r));
    }
    PQclear(r);
}

// Loads `rows` (tab-separated lines) into `table`'s `columns` with COPY.
void copyInto(const std::string& table, const std::string& columns, const std::string& rows) {
    PGresult* start = PQexec(raw, ("COPY " + table + " (" + columns + ") FROM STDIN").c_str());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        fail("COPY " + table + ": " + PQresultErrorMessage(start));
    }
    PQclear(start);
    if (PQputCopyData(raw, rows.data(), int(rows.size())) != 1 || PQputCopyEnd(raw, nullptr) != 1) {
        fail("COPY " + table + ": " + PQerrorMessage(raw));
    }
    PGresult* r = PQgetResult(raw);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        fail("COPY " + table + ": " + PQresultErrorMessage(r));
    }
    PQclear(r);
    while ((r = PQgetResult(raw)) != nullptr) {
        PQclear(r);
    }
}

// Goods, stores, stock, costs and the posted ledger, on the delivered database.
void fillDatabase() {
    exec(raw, "BEGIN");
    exec(raw, "INSERT INTO operators (op_id, op_name) VALUES (7, 'bench')");
    std::string stores;
    for (int i = 1; i <= kStores; ++i) {
        stores += storeId(i) + "\t库" + storeId(i) + "\n";
    }
    copyInto("store_coding", "sc_id, sc_name", stores);
    std::string goods;
    std::string prices;
    std::string stock;
    for (int g = 0; g < kGoods; ++g) {
        const std::string id = goodsId(g);
        goods += id + "\t货品\t个\t箱\t12\n";
        prices += id + "\t2.5\t2.5\n";
        for (int i = 1; i <= kStores; ++i) {
            stock += id + "\t" + storeId(i) + "\t1000\t0\n";
        }
    }
    copyInto("mtrl_coding", "mtrl_id, mtrl_name, mtrl_units, mtrl_unitsf, mtrl_convdig", goods);
    copyInto("mtrl_price", "mtrl_id, bprice, sprice1", prices);
    copyInto("mtrl_store", "mtrl_id, sc_id, ms_qntty, tg_qntty", stock);
    std::string heads;
    std::string lines;
    unsigned lcg = 4711;
    for (int b = 1; b <= kLedgerBills; ++b) {
        char no[16];
        snprintf(no, sizeof no, "02%08d", b);
        heads += std::string(no) + "\t02\t2026-01-01\tS01\t生产部\tbench\t1\n";
        for (int i = 1; i <= kLedgerLines; ++i) {
            lcg = lcg * 1103515245u + 12345u;
            lines += std::string(no) + "\t" + std::to_string(i) + "\t" +
                     goodsId(int((lcg >> 8) % kGoods)) + "\t个\t1\t2.5\n";
        }
    }
    copyInto("bill", "bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, bi_status", heads);
    copyInto("bill_detail", "bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice", lines);
    exec(raw, "COMMIT");
    // The planner needs to know the tables' sizes; nothing else gathers them on a test server.
    exec(raw, "ANALYZE");
}

// The sizes of bill timed, in lines.
const std::vector<int> kSizes = {10, 100, kLines};

// A new goods-received bill of `lines` lines in the current tables, open in a window; goods
// spread over the whole list, a third of them in boxes.
std::string newBill(int lines) {
    char no[16];
    snprintf(no, sizeof no, "01%08d", ++serial);
    execParams(raw,
               "INSERT INTO curr_bill (bi_no, bt_id, bi_date, sc_id, bi_dept, bi_operator, "
               "bi_status) VALUES ($1, '01', '2026-12-14', 'S03', '生产部', 'bench', 1)",
               {no});
    std::string rows;
    for (int i = 1; i <= lines; ++i) {
        const bool box = i % 3 == 0;
        rows += std::string(no) + "\t" + std::to_string(i) + "\t" +
                goodsId((i * 97 + serial * 7919) % kGoods) + "\t" +
                (box ? "箱\t1\t36" : "个\t12\t3") + "\n";
    }
    copyInto("curr_bill_detail", "bi_no, bd_item, mtrl_id, bd_units, bd_qntty, bd_uprice", rows);
    return no;
}

// What the bill query does before a posted bill can be reversed.
void copyBack(const std::string& no) {
    for (const char* sql :
         {"INSERT INTO curr_bill SELECT * FROM bill WHERE bi_no = $1",
          "INSERT INTO curr_bill_detail SELECT * FROM bill_detail WHERE bi_no = $1",
          "UPDATE bill SET bi_status = 3 WHERE bi_no = $1"}) {
        execParams(raw, sql, {no});
    }
}

// Drops the current copy of a reversed bill, as closing the viewing window does.
void dropCopy(const std::string& no) {
    execParams(raw, "DELETE FROM curr_bill WHERE bi_no = $1", {no});
}

PostingBill billOf(const std::string& no) {
    return dulo::client::readCurrentBill(*tx, QStringLiteral("01"), QString::fromStdString(no))
        .value_or(PostingBill{});
}

// --- the bare statements ------------------------------------------------------------------------

// A statement of posting as the client writes it, in the server's words (the client's own
// dialect makes them), with libpq's numbered parameters for its `?`.
std::string serverWords(const char* sql) {
    const QString translated =
        dulo::db::dialect::translate(dulo::db::EngineKind::Server, QString::fromUtf8(sql));
    std::string out;
    int n = 0;
    bool quoted = false;
    for (const char c : translated.toStdString()) {
        if (c == '\'') {
            quoted = !quoted;
        }
        if (c == '?' && !quoted) {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// The bill's lines with their goods' units, read and locked as posting reads them from `table`.
std::string linesOf(const char* table) {
    return std::string(
               "SELECT d.mtrl_id, d.bd_units, d.bd_qntty, d.bd_uprice, (SELECT m.mtrl_units FROM "
               "mtrl_coding m WHERE m.mtrl_id = d.mtrl_id), (SELECT m.mtrl_unitsf FROM mtrl_coding "
               "m WHERE m.mtrl_id = d.mtrl_id), (SELECT m.mtrl_convdig FROM mtrl_coding m WHERE "
               "m.mtrl_id = d.mtrl_id) FROM ") +
           table + " d WHERE d.bi_no = ? AND d.mtrl_id IS NOT NULL ORDER BY d.bd_item FOR UPDATE";
}

// The statements of posting and reversal, prepared once on their own connection.
struct Bare {
    enum Statement {
        Head,
        Lines,
        PostedHead,
        PostedLines,
        LockGoods,
        Cost,
        SetCost,
        Store,
        SetStore,
        CopyHead,
        CopyLines,
        DropCurrent,
        DropPosted,
        Count
    };

    void prepare() {
        const std::string currentLines = linesOf("curr_bill_detail");
        const std::string postedLines = linesOf("bill_detail");
        const char* all[Count] = {
            "SELECT bi_status, sc_id, sc_deptid, bi_dept FROM curr_bill WHERE bi_no = ? FOR UPDATE",
            currentLines.c_str(),
            "SELECT bi_status, sc_id, sc_deptid, bi_dept FROM bill WHERE bi_no = ? FOR UPDATE",
            postedLines.c_str(),
            "SELECT mtrl_id FROM mtrl_coding WHERE mtrl_id = ? FOR UPDATE",
            "SELECT (SELECT coalesce(sum(ms_qntty), 0) FROM mtrl_store WHERE mtrl_id = ?), "
            "(SELECT count(*) FROM mtrl_price WHERE mtrl_id = ?), (SELECT bprice FROM mtrl_price "
            "WHERE mtrl_id = ?)",
            "UPDATE mtrl_price SET bprice = ?, sprice1 = ? WHERE mtrl_id = ?",
            "SELECT ms_qntty, tg_qntty FROM mtrl_store WHERE mtrl_id = ? AND sc_id = ?",
            "UPDATE mtrl_store SET ms_qntty = coalesce(ms_qntty, 0) + ? WHERE mtrl_id = ? AND "
            "sc_id = ?",
            "INSERT INTO bill (bi_date, bi_dept, bi_handle, bi_master, bi_no, bi_operator, bi_rmk, "
            "bi_status, bt_id, sc_deptid, sc_handle, sc_id, sc_master) SELECT bi_date, bi_dept, "
            "bi_handle, bi_master, bi_no, bi_operator, bi_rmk, bi_status, bt_id, sc_deptid, "
            "sc_handle, sc_id, sc_master FROM curr_bill WHERE bi_no = ?",
            "INSERT INTO bill_detail (bd_fj1, bd_fj2, bd_item, bd_qntty, bd_rmk, bd_units, "
            "bd_uprice, bi_no, mtrl_id) SELECT bd_fj1, bd_fj2, bd_item, bd_qntty, bd_rmk, "
            "bd_units, bd_uprice, bi_no, mtrl_id FROM curr_bill_detail WHERE bi_no = ?",
            "DELETE FROM curr_bill WHERE bi_no = ?",
            "DELETE FROM bill WHERE bi_no = ?",
        };
        for (int s = 0; s < Count; ++s) {
            PGresult* r = PQprepare(raw, name(s).c_str(), serverWords(all[s]).c_str(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                fail(std::string(all[s]) + ": " + PQresultErrorMessage(r));
            }
            PQclear(r);
        }
    }

    static std::string name(int s) { return "bare_" + std::to_string(s); }

    // Runs a prepared statement; its result, which the caller clears.
    static PGresult* run(Statement s, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const std::string& p : params) {
            values.push_back(p.c_str());
        }
        PGresult* r = PQexecPrepared(raw, name(s).c_str(), int(values.size()), values.data(),
                                     nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            fail(name(s) + ": " + PQresultErrorMessage(r));
        }
        return r;
    }
    static void runOnly(Statement s, const std::vector<std::string>& params) {
        PQclear(run(s, params));
    }

    // The bill's header and lines read and locked, as posting starts; what is booked are the
    // same lines, taken in base units beforehand.
    static void read(Statement head, Statement lines, const std::string& no) {
        PQclear(run(head, {no}));
        PGresult* r = run(lines, {no});
        for (int i = 0; i < PQntuples(r); ++i) {
            benchmark::DoNotOptimize(PQgetvalue(r, i, 0));
        }
        PQclear(r);
    }

    // The goods of the lines locked in code order, as posting locks them.
    static void lock(const std::vector<Line>& lines) {
        std::vector<std::string> goods;
        for (const Line& l : lines) {
            goods.push_back(l.id);
        }
        std::sort(goods.begin(), goods.end());
        goods.erase(std::unique(goods.begin(), goods.end()), goods.end());
        for (const std::string& id : goods) {
            runOnly(LockGoods, {id});
        }
    }

    // The cost step (sign +1 posting, -1 reversing) and the stock step of one line in `sc`.
    static void line(const Line& l, const std::string& sc, double sign) {
        PGresult* c = run(Cost, {l.id, l.id, l.id});
        const double s = std::atof(PQgetvalue(c, 0, 0));
        const double b = std::atof(PQgetvalue(c, 0, 2));
        PQclear(c);
        const double divisor = s + sign * l.q;
        const double next = divisor != 0 ? (s * b + sign * l.q * l.u) / divisor : b;
        runOnly(SetCost, {number(std::round(next * 1000) / 1000), number(l.u), l.id});
        PGresult* st = run(Store, {l.id, sc});
        benchmark::DoNotOptimize(std::atof(PQgetvalue(st, 0, 0)));
        PQclear(st);
        runOnly(SetStore, {number(sign * l.q), l.id, sc});
    }

    void post(const std::string& no, const std::vector<Line>& lines) {
        exec(raw, "BEGIN");
        read(Head, Lines, no);
        lock(lines);
        for (const Line& l : lines) {
            line(l, "S03", 1);
        }
        for (Statement s : {CopyHead, CopyLines, DropCurrent}) {
            runOnly(s, {no});
        }
        exec(raw, "COMMIT");
    }

    void reverse(const std::string& no, const std::vector<Line>& lines) {
        exec(raw, "BEGIN");
        read(PostedHead, PostedLines, no);
        lock(lines);
        for (const Line& l : lines) {
            line(l, "S03", -1);
        }
        runOnly(DropPosted, {no});
        exec(raw, "COMMIT");
    }
};

Bare bare;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    dulo::client::ServerSettings server;
    server.host = qEnvironmentVariable("DULO_TEST_PGHOST");
    server.port = qEnvironmentVariableIntValue("DULO_TEST_PGPORT");
    server.user = qEnvironmentVariable("DULO_TEST_PGUSER");
    server.password = qEnvironmentVariable("DULO_TEST_PGPASSWORD");
    if (server.host.isEmpty() || server.port == 0) {
        fprintf(stderr,
                "no server: set DULO_TEST_PGHOST, DULO_TEST_PGPORT, DULO_TEST_PGUSER and "
                "DULO_TEST_PGPASSWORD (eval \"$(scripts/postgres.sh start)\")\n");
        return 1;
    }
    server.database = QStringLiteral("dulo_bench_%1")
                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QString error;
    if (!dulo::schema::createServerDatabase(server, QStringLiteral("BENCH1"), &error)) {
        fail("cannot make the bench database: " + error.toStdString());
    }
    raw = connectTo(server);
    fprintf(stderr, "building %d goods x %d stores and a ledger of %d lines ...\n", kGoods, kStores,
            kLedgerBills * kLedgerLines);
    fillDatabase();
    bare.prepare();

    int status = 0;
    {
        dulo::db::Transaction transaction;
        transaction.setDbParm(dulo::db::serverConnectString(
            server.host, server.port, server.database, server.user, server.password));
        if (transaction.connect() != 0) {
            fail("cannot open the bench database: " + transaction.sqlErrText().toStdString());
        }
        tx = &transaction;

        dulo::bench::registerPostingCases(
            {tx, newBill, billOf, copyBack, dropCopy,
             [](const std::string& no, const std::vector<Line>& lines) { bare.post(no, lines); },
             [](const std::string& no, const std::vector<Line>& lines) {
                 bare.reverse(no, lines);
             }},
            kSizes);
        dulo::bench::Recorder recorder;
        dulo::bench::runInterleaved(argc, argv, &recorder);
        // A line for posting and one for reversal per size; the texts live as long as the table.
        struct Names {
            std::string post, reverse, postSystem, postBare, reverseSystem, reverseBare;
        };
        std::vector<Names> names;
        for (const int lines : kSizes) {
            const std::string size = std::to_string(lines) + " lines";
            names.push_back({"posting, " + size + " / libpq",
                             "reverse posting, " + size + " / libpq",
                             dulo::bench::caseName("BM_PostSystem", lines),
                             dulo::bench::caseName("BM_PostBare", lines),
                             dulo::bench::caseName("BM_ReverseSystem", lines),
                             dulo::bench::caseName("BM_ReverseBare", lines)});
        }
        std::vector<dulo::bench::Goal> goals;
        for (const Names& n : names) {
            goals.push_back({n.post.c_str(), n.postSystem.c_str(), n.postBare.c_str(), 1.5});
            goals.push_back(
                {n.reverse.c_str(), n.reverseSystem.c_str(), n.reverseBare.c_str(), 1.5});
        }
        const bool met = dulo::bench::printRatios(recorder, "ratio on the server", goals);
        benchmark::Shutdown();
        transaction.disconnect();
        status = met && recorder.noneFailed() ? 0 : 2;
    }
    PQfinish(raw);
    // The bench database goes; the server stays for whoever started it.
    dulo::client::ServerSettings admin = server;
    admin.database = QStringLiteral("postgres");
    PGconn* c = connectTo(admin);
    exec(c, "DROP DATABASE " + server.database.toStdString() + " WITH (FORCE)");
    PQfinish(c);
    return status;
}
