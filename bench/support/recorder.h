#pragma once
// The console reporter of the benchmarks that also keeps each benchmark's time per iteration,
// so a benchmark program can print its ratio table after the run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace dulo::bench {

class Recorder : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace dulo::bench
