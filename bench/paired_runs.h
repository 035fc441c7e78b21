// Timing two things against each other on a busy machine: they run in
// pairs, one right after the other, the order swapped from pair to pair,
// and each pair gives one ratio. The median of those ratios and its
// quartiles (the spread) are what a benchmark reports; load that comes and
// goes hits both halves of a pair alike.
#ifndef TUNORA_BENCH_PAIRED_RUNS_H
#define TUNORA_BENCH_PAIRED_RUNS_H

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace tunora_bench {

class PairedRuns {
 public:
  // Times one pair: measured, then baseline, or the other way round every
  // second pair. Each returns false when its run went wrong.
  template <class Measured, class Baseline>
  bool Run(Measured&& measured, Baseline&& baseline) {
    double measuredSeconds = 0;
    double baselineSeconds = 0;
    const bool measuredFirst = ratios_.size() % 2 == 0;
    bool ok = true;
    for (int half = 0; half < 2; ++half) {
      const bool isMeasured = (half == 0) == measuredFirst;
      const auto start = std::chrono::steady_clock::now();
      ok = (isMeasured ? measured() : baseline()) && ok;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      (isMeasured ? measuredSeconds : baselineSeconds) = seconds;
    }
    measured_.push_back(measuredSeconds);
    baseline_.push_back(baselineSeconds);
    ratios_.push_back(measuredSeconds / baselineSeconds);
    return ok;
  }

  // One pair timed by the caller (for times a callable's length does not
  // give, such as the wait for a program's first byte).
  void Add(double measuredSeconds, double baselineSeconds) {
    measured_.push_back(measuredSeconds);
    baseline_.push_back(baselineSeconds);
    ratios_.push_back(measuredSeconds / baselineSeconds);
  }

  // Which side a pair starts with: the order swaps from pair to pair.
  bool MeasuredFirst() const { return ratios_.size() % 2 == 0; }

  double LastMeasuredSeconds() const { return measured_.back(); }

  // Counters named after the ratio: <name> (the median), <name>_q1,
  // <name>_q3, and the median times of both sides in milliseconds.
  void Report(benchmark::State& state, const std::string& name, const std::string& measuredName,
              const std::string& baselineName) const {
    if (ratios_.empty()) return;
    state.counters[name] = Quantile(ratios_, 0.5);
    state.counters[name + "_q1"] = Quantile(ratios_, 0.25);
    state.counters[name + "_q3"] = Quantile(ratios_, 0.75);
    state.counters[measuredName + "_ms"] = Quantile(measured_, 0.5) * 1000;
    state.counters[baselineName + "_ms"] = Quantile(baseline_, 0.5) * 1000;
  }

  double MedianMeasuredSeconds() const { return Quantile(measured_, 0.5); }
  double MedianBaselineSeconds() const { return Quantile(baseline_, 0.5); }

  // The median of measured minus baseline over the pairs: what the measured
  // side adds.
  double MedianDifferenceSeconds() const {
    std::vector<double> differences;
    for (size_t i = 0; i < measured_.size(); ++i) differences.push_back(measured_[i] - baseline_[i]);
    return Quantile(differences, 0.5);
  }

 private:
  static double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
  }

  std::vector<double> measured_;
  std::vector<double> baseline_;
  std::vector<double> ratios_;
};

inline bool Quick() { return getenv("TUNORA_BENCH_QUICK") != nullptr; }

// How many pairs a benchmark runs: a few under TUNORA_BENCH_QUICK, which
// only shows that it works.
inline int Pairs(int full) { return Quick() ? 5 : full; }

}  // namespace tunora_bench

#endif
