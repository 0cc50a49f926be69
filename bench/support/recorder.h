#pragma once
// The console reporter of the benchmarks that also keeps each benchmark's time per iteration,
// so a benchmark program can print its ratio table after the run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace dulo::bench {

class Recorder : public benchmark::ConsoleReporter {
  public:
    // The last run of each benchmark, by its full name.
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                runs_[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median time of the runs of the benchmark registered as `function` (0 when none ran);
    // with repetitions a ratio is then taken between medians.
    [[nodiscard]] double median(const std::string& function) const {
        const auto it = runs_.find(function);
        if (it == runs_.end() || it->second.empty()) {
            return 0;
        }
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

  private:
    std::map<std::string, std::vector<double>> runs_;
};

}  // namespace dulo::bench
