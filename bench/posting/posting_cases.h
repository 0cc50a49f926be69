#pragma once
// What both posting benchmarks share: the clock of one timed piece, a bill's lines in base units
// as the bare side books them, and the four timed cases (posting and reverse posting through the
// system's code, and the same through the bare statements), each on a fresh goods-received bill
// of which only the booking is timed, for one or more sizes of bill.

#include <benchmark/benchmark.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/recorder.h"
#include "client/bills/posting.h"
#include "runtime/db/transaction.h"

namespace dulo::bench {

// The database both programs book on: goods in stores with a posted ledger, and the bill they
// post, of kLines lines (in a short run each count at most the run's rows).
inline const int kGoods = benchRows(100000);
constexpr int kStores = 10;
inline const int kLedgerBills = benchRows(1000000, 1000) / 100;  // a bill in every month
constexpr int kLedgerLines = 100;  // per posted bill: 1,000,000 lines in all
inline const int kLines = benchRows(1000);

template <typename Work>
double secondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A bill line as the bare side books it: goods, quantity and price in the base unit.
struct Line {
    std::string id;
    double q;
    double u;
};

// The codes of goods i and store i in the benchmarks' databases.
inline std::string goodsId(int i) {
    char id[16];
    snprintf(id, sizeof id, "G%05d", i);
    return id;
}
inline std::string storeId(int i) {
    char id[8];
    snprintf(id, sizeof id, "S%02d", i);
    return id;
}

inline std::vector<Line> baseLines(const client::PostingBill& bill) {
    std::vector<Line> out;
    for (const auto& l : bill.lines) {
        const auto b = client::baseUnits(l);
        out.push_back({l.mtrl_id.toStdString(), b ? b->q : 0, b ? b->u : 0});
    }
    return out;
}

// How one engine's benchmark makes and reads its bills and books them the bare way.
struct PostingSetting {
    db::Transaction* tx = nullptr;
    std::function<std::string(int lines)> newBill;                  // a pending bill's number
    std::function<client::PostingBill(const std::string&)> billOf;  // read as the window does
    std::function<void(const std::string&)> copyBack;  // what the bill query does before reversing
    std::function<void(const std::string&)> dropCopy;  // what closing the viewing window does
    std::function<void(const std::string&, const std::vector<Line>&)> barePost;
    std::function<void(const std::string&, const std::vector<Line>&)> bareReverse;
};

// The name of a case for bills of `lines` lines: the plain name for the one size of kLines, the
// size after it otherwise.
inline std::string caseName(const char* name, int lines) {
    return lines == kLines ? name : std::string(name) + "_" + std::to_string(lines);
}

// Registers BM_PostBare, BM_PostSystem, BM_ReverseBare and BM_ReverseSystem on `setting` for
// bills of each of `sizes` lines (named by caseName()).
inline void registerPostingCases(const PostingSetting& setting,
                                 const std::vector<int>& sizes = {kLines}) {
    static PostingSetting s;
    s = setting;
    auto add = [](const std::string& name, int lines, void (*run)(benchmark::State&)) {
        measured(name.c_str(), run)
            ->Arg(lines)
            ->Unit(benchmark::kMillisecond)
            // A small bill's few milliseconds are one scheduling slip from twice their time:
            // more of them in each sample keep its median steady.
            ->Iterations(std::max(5, 500 / lines))
            ->UseManualTime();
    };
    for (const int lines : sizes) {
        add(caseName("BM_PostBare", lines), lines, [](benchmark::State& state) {
            for (auto _ : state) {
                const std::string no = s.newBill(int(state.range(0)));
                const std::vector<Line> lines = baseLines(s.billOf(no));
                state.SetIterationTime(secondsOf([&] { s.barePost(no, lines); }));
            }
        });
        add(caseName("BM_PostSystem", lines), lines, [](benchmark::State& state) {
            for (auto _ : state) {
                const std::string no = s.newBill(int(state.range(0)));
                const client::PostingBill bill = s.billOf(no);
                bool ok = false;
                state.SetIterationTime(secondsOf([&] { ok = client::postBill(*s.tx, bill).ok; }));
                if (!ok) {
                    state.SkipWithError("posting failed");
                }
            }
        });
        add(caseName("BM_ReverseBare", lines), lines, [](benchmark::State& state) {
            for (auto _ : state) {
                const std::string no = s.newBill(int(state.range(0)));
                const std::vector<Line> lines = baseLines(s.billOf(no));
                s.barePost(no, lines);
                s.copyBack(no);
                state.SetIterationTime(secondsOf([&] { s.bareReverse(no, lines); }));
                s.dropCopy(no);
            }
        });
        add(caseName("BM_ReverseSystem", lines), lines, [](benchmark::State& state) {
            for (auto _ : state) {
                const std::string no = s.newBill(int(state.range(0)));
                (void)client::postBill(*s.tx, s.billOf(no));
                s.copyBack(no);
                const client::PostingBill bill = s.billOf(no);
                bool ok = false;
                state.SetIterationTime(
                    secondsOf([&] { ok = client::reverseBill(*s.tx, bill).ok; }));
                if (!ok) {
                    state.SkipWithError("reverse posting failed");
                }
                s.dropCopy(no);
            }
        });
    }
}

}  // namespace dulo::bench
