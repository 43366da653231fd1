#pragma once
// Prints the usual table and keeps, for every benchmark, the median of each counter across its
// repetitions (or the single run's value without repetitions), so that a program can print the
// ratio of two sides measured in the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Plain tabular output without colour codes, so the lines read cleanly in logs.
  MedianReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration;
      if (!median && !single) continue;
      const std::string key = Key(run.run_name.function_name, run.run_name.args);
      // A median, once there is one, wins over the individual repetitions.
      if (!median && has_median_.count(key) != 0) continue;
      for (const auto& [name, counter] : run.counters) values_[key][name] = counter.value;
      if (median) has_median_.insert(key);
    }
  }

  // The median of `counter` for the benchmark `function` (with `args`, as in its name), or 0.
  double Median(const std::string& function, const std::string& counter,
                const std::string& args = {}) const {
    const auto side = values_.find(Key(function, args));
    if (side == values_.end()) return 0.0;
    const auto it = side->second.find(counter);
    return it == side->second.end() ? 0.0 : it->second;
  }

 private:
  static std::string Key(const std::string& function, const std::string& args) {
    return args.empty() ? function : function + "/" + args;
  }

  std::map<std::string, std::map<std::string, double>> values_;
  std::set<std::string> has_median_;
};
