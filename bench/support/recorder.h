#pragma once
// The console reporter of the benchmarks that also keeps each benchmark's times per iteration,
// so a benchmark program can print its ratio table after the run, and the highest peak memory
// of its runs (each run measures its own: see measured()).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace dulo::bench {

// A short run (the environment value DULO_BENCH_ROWS set to a row count, as CI runs every program
// once): each program makes its tables of about that many rows instead of its full size and runs
// every benchmark once, to see each run to its end. The times are printed but no goal is judged;
// a benchmark that fails or never ran still fails the program.
inline bool shortRun() {
    const char* rows = std::getenv("DULO_BENCH_ROWS");
    return rows != nullptr && *rows != '\0';
}

// The row count of a table whose full size is `full`: DULO_BENCH_ROWS in a short run (never more
// than `full`, at least `least`), else `full`.
inline int benchRows(int full, int least = 1) {
    if (!shortRun()) {
        return full;
    }
    return std::clamp(std::atoi(std::getenv("DULO_BENCH_ROWS")), least, std::max(least, full));
}

// The process's peak resident memory in megabytes since the last resetPeakMemory() (the
// kernel's high-water mark); 0 where the system does not tell.
inline double peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// Sets the high-water mark back to the memory the process holds now.
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak of one run of a benchmark. Runs of several benchmarks interleave and are reported
// together at the end of each benchmark, so the process's peak at the report would be that of
// whichever run came last: each run measures its own instead. Its high-water mark starts with
// the run (what earlier runs freed given back first), and the run's counter peak_MB takes it at
// the end.
class RunPeak {
  public:
    explicit RunPeak(benchmark::State& state) : state_(state) {
        malloc_trim(0);
        resetPeakMemory();
    }
    ~RunPeak() { state_.counters["peak_MB"] = peakMemoryMb(); }
    RunPeak(const RunPeak&) = delete;
    RunPeak& operator=(const RunPeak&) = delete;

  private:
    benchmark::State& state_;
};

// Registers `run` as the benchmark `name`, each of its runs with its own peak memory; every
// benchmark of the programs here is registered so.
inline benchmark::internal::Benchmark* measured(const char* name, void (*run)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, [run](benchmark::State& state) {
        const RunPeak peak(state);
        run(state);
    });
}

// BENCHMARK(fn) for a benchmark registered through measured().
#define DULO_BENCHMARK_CONCAT(a, b) a##b
#define DULO_BENCHMARK(fn)                                                                 \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* const DULO_BENCHMARK_CONCAT( \
        dulo_benchmark_, fn) = ::dulo::bench::measured(#fn, fn)

class Recorder : public benchmark::ConsoleReporter {
  public:
    // The highest peak memory of any run of the benchmark registered as a function, in MB.
    std::map<std::string, double> peakMb;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) {
                failed_.push_back(r.run_name.function_name + ": " + r.error_message);
            }
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                runs_[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
                const auto own = r.counters.find("peak_MB");
                if (own != r.counters.end()) {
                    double& p = peakMb[r.run_name.function_name];
                    p = std::max(p, double(own->second.value));
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median time of the runs (in the benchmark's unit: milliseconds in every program here) of
    // the benchmark registered as `function` (0 when none ran); with repetitions a ratio is then
    // taken between medians.
    [[nodiscard]] double median(const std::string& function) const {
        const auto it = runs_.find(function);
        if (it == runs_.end() || it->second.empty()) {
            return 0;
        }
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    // How many runs of the benchmark the median is taken over.
    [[nodiscard]] size_t repetitions(const std::string& function) const {
        const auto it = runs_.find(function);
        return it == runs_.end() ? 0 : it->second.size();
    }

    // Lists the runs that failed (SkipWithError) on the error stream; true when none did.
    [[nodiscard]] bool noneFailed() const {
        for (const std::string& f : failed_) {
            fprintf(stderr, "FAILED %s\n", f.c_str());
        }
        return failed_.empty();
    }

  private:
    std::map<std::string, std::vector<double>> runs_;
    std::vector<std::string> failed_;
};

// The word beside a line of a goal table: in a short run only whether both sides were measured.
inline const char* verdict(bool measured, bool held) {
    if (!measured) {
        return "MISSED";
    }
    if (shortRun()) {
        return "ran";
    }
    return held ? "ok" : "MISSED";
}

// One line of a ratio table: the system's benchmark against its floor, and the goal the ratio
// of their medians must keep; where a memory goal is given (in MB), the system side's peak too.
struct Goal {
    const char* what;
    const char* system;  // the function name the benchmark was registered as
    const char* floor;
    double limit;
    double mb = 0;
};

// Prints the ratio table (medians, their ratio, the goal, the repetitions and the system side's
// peak memory), MISSED beside each goal that does not hold; true when all hold.
inline bool printRatios(const Recorder& recorder, const char* title,
                        const std::vector<Goal>& goals) {
#ifndef NDEBUG
    printf(
        "\nnote: not a Release build (NDEBUG unset); configure with -DCMAKE_BUILD_TYPE=Release\n");
#endif
    if (shortRun()) {
        printf("\nnote: a short run of DULO_BENCH_ROWS rows; the goals are not judged\n");
    }
    printf("\n%-40s %10s %10s %8s %6s %5s %9s\n", title, "system", "floor", "ratio", "goal", "reps",
           "peak");
    bool met = true;
    for (const Goal& g : goals) {
        const double a = recorder.median(g.system);
        const double b = recorder.median(g.floor);
        const double r = b > 0 ? a / b : 0.0;
        const auto found = recorder.peakMb.find(g.system);
        const double peak = found == recorder.peakMb.end() ? 0.0 : found->second;
        const bool held = r <= g.limit && (g.mb <= 0 || peak <= g.mb);
        const bool ok = r > 0 && (shortRun() || held);
        met = met && ok;
        char memoryGoal[32] = "";
        if (g.mb > 0) {
            snprintf(memoryGoal, sizeof memoryGoal, " (goal %.0f MB)", g.mb);
        }
        printf("%-40s %8.1fms %8.1fms %7.2fx %5.1fx %5zu %6.0f MB%s %s\n", g.what, a, b, r, g.limit,
               std::min(recorder.repetitions(g.system), recorder.repetitions(g.floor)), peak,
               memoryGoal, verdict(r > 0, held));
    }
    return met;
}

// A goal in absolute terms: the median time of a benchmark and its peak memory.
struct Limit {
    const char* what;
    const char* system;
    double ms;
    double mb;
};

// Prints the limits table, MISSED beside each limit that does not hold; true when all hold.
inline bool printLimits(const Recorder& recorder, const std::vector<Limit>& limits) {
    printf("\n%-40s %10s %8s %9s %8s\n", "limit", "median", "goal", "peak", "goal");
    bool met = true;
    for (const Limit& l : limits) {
        const double t = recorder.median(l.system);
        const auto found = recorder.peakMb.find(l.system);
        const double peak = found == recorder.peakMb.end() ? 0.0 : found->second;
        const bool held = t <= l.ms && peak <= l.mb;
        const bool ok = t > 0 && (shortRun() || held);
        met = met && ok;
        printf("%-40s %8.0fms %6.0fms %6.0f MB %5.0f MB %s\n", l.what, t, l.ms, peak, l.mb,
               verdict(t > 0, held));
    }
    return met;
}

// Registers `run` as the benchmark `name` of one timed piece a run, timed by the benchmark
// itself in milliseconds: the repetitions give the median.
inline void measuredOnce(const char* name, void (*run)(benchmark::State&)) {
    measured(name, run)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

// Runs the registered benchmarks as a ratio table needs them: `runs` repetitions of each (five
// unless given; one in a short run) unless the command line says otherwise, interleaved at
// random, so that a change of the machine's load falls on both sides of a ratio alike.
inline void runInterleaved(int argc, char** argv, Recorder* recorder, int runs = 5) {
    if (shortRun()) {
        runs = 1;
    }
    std::vector<char*> args(argv, argv + argc);
    static std::string repetitions;
    repetitions = "--benchmark_repetitions=" + std::to_string(runs);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    const auto given = [&](const char* flag) {
        return std::any_of(args.begin(), args.end(),
                           [&](const char* a) { return std::strncmp(a, flag, strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions")) {
        args.push_back(repetitions.data());
    }
    if (!given("--benchmark_enable_random_interleaving")) {
        args.push_back(interleave);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(recorder);
}

}  // namespace dulo::bench
