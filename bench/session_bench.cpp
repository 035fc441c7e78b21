// Session costs beside baselines measured in the same run:
// - the authorization check of a session file of 10, 1,000 and 100,000
//   records against a plain fgets scan of the same file ("vs_fgets");
// - one login, and 32 logins in parallel processes, against the one-second
//   pause every login owes after its id lookup ("vs_pause").
//
// It writes the fixed /tmp session file, so it runs only inside the private
// /tmp of tunora-private-run (scripts/bench.sh puts it there).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tunora_iphone.h"
#include "tunora_sim/admin.h"

namespace {

constexpr char kSessionFile[] = "/tmp/tunora_iphone.user";
constexpr char kMissingId[] = "Not.In.File.0";  // the check reads every line
constexpr int kParallelLogins = 32;

bool Quick() { return getenv("TUNORA_BENCH_QUICK") != nullptr; }

double Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double MedianSeconds(const std::function<void()>& body, int runs) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    double start = Now();
    body();
    times.push_back(Now() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void WriteSessionFile(int records) {
  FILE* file = fopen(kSessionFile, "w");
  for (int record = 0; record < records; ++record)
    fprintf(file, "10.0.%d.%d:user%d:Id.%09d:%d:%d:1\n", record / 256 % 256, record % 256, record % 100,
            record, 1000 + record, 1000 + record);
  fclose(file);
  chmod(kSessionFile, 0600);
}

void FgetsScan() {
  FILE* file = fopen(kSessionFile, "r");
  char line[748];
  while (fgets(line, sizeof line, file) != nullptr) benchmark::DoNotOptimize(line);
  fclose(file);
}

void Check() {
  char userName[64];
  benchmark::DoNotOptimize(TunoraIphoneIsAuthorized(kMissingId, userName, sizeof userName));
}

void BM_FgetsScan(benchmark::State& state) {
  WriteSessionFile(static_cast<int>(state.range(0)));
  for (auto _ : state) FgetsScan();
}

void BM_IsAuthorized(benchmark::State& state) {
  WriteSessionFile(static_cast<int>(state.range(0)));
  for (auto _ : state) Check();
  // Alternating medians, so that both sides see the same machine load.
  int runs = state.range(0) >= 100000 ? 15 : 301;
  std::vector<double> ratios;
  for (int round = 0; round < 5; ++round)
    ratios.push_back(MedianSeconds(Check, runs) / MedianSeconds(FgetsScan, runs));
  std::sort(ratios.begin(), ratios.end());
  state.counters["vs_fgets"] = ratios[ratios.size() / 2];
}

// Standard output (the cookie lines) goes to /dev/null meanwhile.
int LoginQuietly(const char* userName) {
  std::cout.flush();
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int sink = open("/dev/null", O_WRONLY);
  dup2(sink, STDOUT_FILENO);
  close(sink);
  _LOGIN_REC record = {userName, "pw", nullptr, 0};
  int result = TunoraIphoneLogin(&record);
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return result;
}

double g_pauseSeconds = 1.0;  // the contract's pause as this machine sleeps it

// One iteration a repetition: its time, and how it compares with the pause.
void ReportAgainstPause(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds);
  state.counters["vs_pause"] = seconds / g_pauseSeconds;
  state.counters["over_pause_ms"] = (seconds - g_pauseSeconds) * 1e3;
}

void BM_Login(benchmark::State& state) {
  for (auto _ : state) {
    double start = Now();
    if (LoginQuietly("alice") != 1) state.SkipWithError("login failed");
    ReportAgainstPause(state, Now() - start);
  }
}

void BM_ParallelLogins(benchmark::State& state) {
  for (auto _ : state) {
    double start = Now();
    std::vector<pid_t> children;
    for (int child = 0; child < kParallelLogins; ++child) {
      fflush(nullptr);
      pid_t pid = fork();
      if (pid == 0) _exit(LoginQuietly(("user" + std::to_string(child % 8)).c_str()) == 1 ? 0 : 1);
      children.push_back(pid);
    }
    bool allDone = true;
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      allDone = allDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!allDone) state.SkipWithError("a login failed");
    ReportAgainstPause(state, Now() - start);
  }
}

void Register() {
  for (int records : {10, 1000, 100000}) {
    benchmark::RegisterBenchmark("FgetsScan", BM_FgetsScan)->Arg(records)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("IsAuthorized", BM_IsAuthorized)
        ->Arg(records)
        ->Unit(benchmark::kMicrosecond);
  }
  int logins = Quick() ? 1 : 5;
  benchmark::RegisterBenchmark("Login", BM_Login)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(logins)
      ->ComputeStatistics("max",
                          [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ParallelLogins32", BM_ParallelLogins)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(Quick() ? 1 : 3)
      ->Unit(benchmark::kMillisecond);
}

void SetUpAppliance() {
  char root[] = "/tmp/session-bench.XXXXXX";
  if (mkdtemp(root) == nullptr) return;
  tunora_sim::Initialize(root);
  for (const char* name : {"alice", "user0", "user1", "user2", "user3", "user4", "user5", "user6", "user7"}) {
    tunora_sim::UserSpec user;
    user.name = name;
    user.password = "pw";
    tunora_sim::AddUser(user);
  }
  setenv("REMOTE_ADDR", "192.0.2.7", 1);
  struct timespec second = {1, 0};
  double start = Now();
  nanosleep(&second, nullptr);
  g_pauseSeconds = Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (getenv("TUNORA_PRIVATE_MOUNTS") == nullptr) {
    fprintf(stderr,
            "session_bench: refusing to run outside the sandbox: it writes %s. Run it with "
            "scripts/bench.sh, or under build/release/tools/private_mounts/tunora-private-run.\n",
            kSessionFile);
    return 2;
  }
  SetUpAppliance();
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
