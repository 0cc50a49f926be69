#pragma once
// The first posting after the connection opens, as the operator meets it after the start: every
// sample is a fresh process (this program started again) that connects to the database, reads a
// pending 1,000-line goods-received bill and books it once. The system side connects as the
// client does and books through the posting's own code; the bare side opens the file straight
// through sqlite3 with the engine's defaults and prepares and runs the same statements by hand.
// Only the booking is timed (with the bare side's preparing of its statements), on both sides
// from a cold connection to the same file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/posting/ledger.h"
#include "bench/posting/posting_cases.h"
#include "bench/support/database.h"
#include "bench/support/recorder.h"
#include "client/bills/posting.h"
#include "runtime/db/transaction.h"

namespace dulo::bench {

// --- a sample: the process that posts ----------------------------------------------------------

// The bill's lines in base units, read straight through sqlite3 as a hand-written client reads
// them before it books.
inline std::vector<Line> bareLines(sqlite3* db, const std::string& no) {
    sqlite3_stmt* s = nullptr;
    const char* sql =
        "SELECT d.mtrl_id, d.bd_units, d.bd_qntty, d.bd_uprice, m.mtrl_units, m.mtrl_unitsf, "
        "m.mtrl_convdig FROM curr_bill_detail d JOIN mtrl_coding m ON m.mtrl_id = d.mtrl_id "
        "WHERE d.bi_no = ? ORDER BY d.bd_item";
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, sql);
    sqlite3_bind_text(s, 1, no.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<Line> lines;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        };
        const auto base = dulo::client::baseUnits({text(0), text(1), sqlite3_column_double(s, 2),
                                                   sqlite3_column_double(s, 3), text(4), text(5),
                                                   sqlite3_column_double(s, 6)});
        lines.push_back({text(0).toStdString(), base ? base->q : 0, base ? base->u : 0});
    }
    sqlite3_finalize(s);
    return lines;
}

// Books the bills `nos` in turn through a fresh connection to dulo.db in `folder`; prints the
// seconds of each booking. 1 when a bill is not booked.
inline int postInFreshProcess(bool system, const QString& folder,
                              const std::vector<std::string>& nos) {
    std::vector<double> took;
    if (system) {
        dulo::db::Transaction tx;
        connectBenchDatabase(tx, folder);
        for (const std::string& no : nos) {
            // Read as the posting command reads it before it asks.
            const auto bill =
                dulo::client::readCurrentBill(tx, QStringLiteral("01"), QString::fromStdString(no));
            bool ok = false;
            took.push_back(secondsOf([&] { ok = bill && dulo::client::postBill(tx, *bill).ok; }));
            if (!ok) {
                fprintf(stderr, "the bill %s was not booked\n", no.c_str());
                return 1;
            }
        }
    } else {
        // Opened as a hand-written client opens it, with the engine's defaults.
        sqlite3* db = nullptr;
        const QByteArray path = QDir(folder).filePath(QStringLiteral("dulo.db")).toUtf8();
        check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr),
              db, "open");
        sqlite3_busy_timeout(db, 10000);
        exec(db, "PRAGMA foreign_keys = ON");
        Bare bare;
        for (const std::string& no : nos) {
            const std::vector<Line> lines = bareLines(db, no);
            took.push_back(secondsOf([&] {
                // A hand-written client prepares its statements when it first needs them.
                if (bare.raw == nullptr) {
                    bare.prepare(db);
                }
                bare.post(no, lines);
            }));
        }
        bare.finalize();
        sqlite3_close(db);
    }
    for (const double t : took) {
        printf("%.9f\n", t);
    }
    return 0;
}

// --- the benchmark: a fresh process per sample ---------------------------------------------------

// Where the samples post: the database's folder, and how a pending bill is made there.
struct FirstPosting {
    QString folder;
    std::function<std::string()> newBill;
};

inline FirstPosting& firstPostingSetting() {
    static FirstPosting s;
    return s;
}

// The seconds of each posting of the bills `nos`, booked in that order by a fresh process.
inline std::vector<double> postedByProcess(bool system, const std::vector<std::string>& nos) {
    QStringList args{system ? QStringLiteral("--post=system") : QStringLiteral("--post=bare"),
                     QStringLiteral("--folder=") + firstPostingSetting().folder};
    for (const std::string& no : nos) {
        args << QStringLiteral("--bill=") + QString::fromStdString(no);
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    std::vector<double> took;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        return took;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) {
            took.push_back(line.toDouble());
        }
    }
    return took;
}

inline void firstPosting(benchmark::State& state, bool system) {
    for (auto _ : state) {
        const std::vector<double> took = postedByProcess(system, {firstPostingSetting().newBill()});
        if (took.size() != 1) {
            state.SkipWithError("the posting process failed");
            return;
        }
        state.SetIterationTime(took.front());
    }
}

// Registers BM_FirstPostBare and BM_FirstPostSystem, posting in `setting`: a few processes a run.
inline void registerFirstPosting(const FirstPosting& setting) {
    firstPostingSetting() = setting;
    measured("BM_FirstPostBare", [](benchmark::State& state) { firstPosting(state, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    measured("BM_FirstPostSystem", [](benchmark::State& state) { firstPosting(state, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
}

// One process of each side posting `n` bills in turn: the time of each posting side by side.
inline void printSequence(const FirstPosting& setting, int n) {
    std::vector<double> sides[2];
    for (const bool system : {false, true}) {
        std::vector<std::string> nos;
        for (int i = 0; i < n; ++i) {
            nos.push_back(setting.newBill());
        }
        firstPostingSetting() = setting;
        sides[system] = postedByProcess(system, nos);
    }
    printf("%8s %10s %10s %8s\n", "posting", "system", "bare", "ratio");
    for (size_t i = 0; i < std::min(sides[0].size(), sides[1].size()); ++i) {
        printf("%8zu %8.1fms %8.1fms %7.2fx\n", i + 1, sides[1][i] * 1000, sides[0][i] * 1000,
               sides[1][i] / sides[0][i]);
    }
}

// When this process is a sample's (--post=system or --post=bare, --folder=, --bill= for each
// bill): what it ends with.
inline std::optional<int> postingSample() {
    const QStringList given = QCoreApplication::arguments();
    const auto option = [&](const QString& name) {
        QStringList values;
        for (const QString& a : given) {
            if (a.startsWith(name)) {
                values << a.mid(name.size());
            }
        }
        return values;
    };
    const QStringList side = option(QStringLiteral("--post="));
    if (side.isEmpty()) {
        return std::nullopt;
    }
    std::vector<std::string> nos;
    for (const QString& no : option(QStringLiteral("--bill="))) {
        nos.push_back(no.toStdString());
    }
    return postInFreshProcess(side.front() == QLatin1String("system"),
                              option(QStringLiteral("--folder=")).value(0), nos);
}

}  // namespace dulo::bench
