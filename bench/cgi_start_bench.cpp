// What a request costs each CGI program of the web front end from its
// start: the time from fork and exec to the first byte of its answer,
// beside the empty C CGI program, in alternating pairs, on the demo
// appliance with a live session (run in the private namespace: the session
// file is the fixed one in /tmp, the music link /var/services/music). Each program answers a request of the
// page's own, so what is timed is loading, relocation, start-up and the
// program's work up to its first byte:
//   ratio  program / empty.cgi, the median with its quartiles.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "paired_runs.h"
#include "tunora_sim/admin.h"

namespace {

using tunora_bench::PairedRuns;

struct Request {
  const char* program;
  const char* method;
  const char* query;
  const char* pathInfo;
  const char* body;
  const char* range;
  int status;
  const char* label = "";  // beside the program's name, when it answers two requests
};

const Request kRequests[] = {
    {"session", "GET", "", "", "", "", 200},
    {"menu", "GET", "menu=root", "", "", "", 200},
    {"browse", "GET", "by=musiclib_music_album", "", "", "", 200},
    {"search", "GET", "q=light", "", "", "", 200},
    {"queue", "POST", "", "", "ids=1_VANOSPTR_2_VANOSPTR_3_VANOSPTR_PersonalLibrary_1", "", 200},
    {"stream", "GET", "id=1", "", "", "bytes=0-65535", 206},
    {"getcover", "GET", "", "/ebdart/1.jpg", "", "", 200},
    // A scaled cover as a list asks for it: the first answer (the check
    // before the runs) scales it, every timed one finds it in the disk cache.
    {"getcover", "GET", "size=64", "/ebdart/1.jpg", "", "", 200, "size_cached"},
    {"notfound", "GET", "", "", "", "", 404},
};

struct Answer {
  double firstByteSeconds = -1;  // negative when nothing came
  std::string text;
};

// Runs one program on one request; times the wait for the first byte.
Answer RunProgram(const std::string& path, const std::vector<std::string>& environment,
                  const std::string& body) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return {};
  }
  // The body fits the pipe: it is there before the program starts.
  bool written = write(in[1], body.data(), body.size()) == static_cast<ssize_t>(body.size());
  close(in[1]);
  std::vector<char*> envp;
  for (const std::string& line : environment) envp.push_back(const_cast<char*>(line.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  Answer answer;
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  int spawned = written ? posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data()) : -1;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  char buffer[65536];
  ssize_t n = spawned == 0 ? read(out[0], buffer, sizeof buffer) : -1;
  if (n > 0) {
    answer.firstByteSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    do answer.text.append(buffer, static_cast<size_t>(n));
    while ((n = read(out[0], buffer, sizeof buffer)) > 0);
  }
  close(out[0]);
  if (spawned == 0) waitpid(child, nullptr, 0);
  return answer;
}

int StatusOf(const std::string& answer) {
  size_t at = answer.find("Status: ");
  size_t end = answer.find("\r\n\r\n");
  return at != std::string::npos && at < end ? atoi(answer.c_str() + at + 8) : 200;
}

// The demo appliance's folder and, in it, the programs' state folder (mode
// 0700, as the server makes it), made once.
const std::string& BenchFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/cgi-start-bench.XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    if (mkdir((std::string(name) + "/state").c_str(), 0700) != 0) throw std::runtime_error("mkdir");
    return std::string(name);
  }();
  return folder;
}

std::vector<std::string> Environment(const Request& request, const std::string& cookie) {
  std::map<std::string, std::string> variables = {{"GATEWAY_INTERFACE", "CGI/1.1"},
                                                  {"SERVER_PROTOCOL", "HTTP/1.1"},
                                                  {"REQUEST_METHOD", request.method},
                                                  {"QUERY_STRING", request.query},
                                                  {"REMOTE_ADDR", "127.0.0.1"},
                                                  {"HTTP_HOST", "127.0.0.1"},
                                                  {"SCRIPT_NAME", "/cgi"},
                                                  {"TUNORA_SIM_ROOT", tunora_sim::Root()},
                                                  {"TUNORA_WEB_STATE_DIR", BenchFolder() + "/state"}};
  if (!cookie.empty()) variables["HTTP_COOKIE"] = cookie;
  if (request.pathInfo[0] != '\0') variables["PATH_INFO"] = request.pathInfo;
  if (request.range[0] != '\0') variables["HTTP_RANGE"] = request.range;
  if (std::string(request.method) == "POST") {
    variables["HTTP_ORIGIN"] = "http://127.0.0.1";
    variables["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
    variables["CONTENT_LENGTH"] = std::to_string(strlen(request.body));
  }
  std::vector<std::string> lines;
  for (const auto& [name, value] : variables) lines.push_back(name + "=" + value);
  return lines;
}

// The demo appliance and one session on it, made once.
const std::string& Cookie() {
  static const std::string cookie = [] {
    const std::string& folder = BenchFolder();
    tunora_sim::Initialize(folder);
    tunora_sim::SeedDemo();
    // The shared songs are played through the appliance's music link.
    unlink("/var/services/music");
    if (symlink((folder + "/music/shared").c_str(), "/var/services/music") != 0)
      throw std::runtime_error("cannot link /var/services/music");
    Request login{"login", "POST", "", "", "user=alice&password=alice-demo", "", 200};
    Answer answer =
        RunProgram(std::string(TUNORA_CGI_DIR) + "/login.cgi", Environment(login, ""), login.body);
    size_t at = answer.text.find("Set-Cookie: ");
    if (at == std::string::npos) return std::string();
    return answer.text.substr(at + 12, answer.text.find_first_of(";\r", at) - at - 12);
  }();
  return cookie;
}

void StartBeside(benchmark::State& state, const Request& request) {
  if (Cookie().empty()) {
    state.SkipWithError("no session: the login did not work");
    return;
  }
  const std::string program = std::string(TUNORA_CGI_DIR) + "/" + request.program + ".cgi";
  const std::vector<std::string> environment = Environment(request, Cookie());
  Request plain{"empty", "GET", "", "", "", "", 200};
  const std::vector<std::string> emptyEnvironment = Environment(plain, "");
  Answer check = RunProgram(program, environment, request.body);
  if (StatusOf(check.text) != request.status) {
    state.SkipWithError(("unexpected answer: " + check.text.substr(0, 200)).c_str());
    return;
  }
  PairedRuns runs;
  for (auto _ : state) {
    for (int pair = 0; pair < tunora_bench::Pairs(200); ++pair) {
      const bool programFirst = runs.MeasuredFirst();
      double seconds[2];
      for (int half = 0; half < 2; ++half) {
        bool isProgram = (half == 0) == programFirst;
        seconds[isProgram ? 0 : 1] =
            isProgram ? RunProgram(program, environment, request.body).firstByteSeconds
                      : RunProgram(TUNORA_EMPTY_CGI, emptyEnvironment, "").firstByteSeconds;
      }
      if (seconds[0] < 0 || seconds[1] < 0) {
        state.SkipWithError("a run gave no answer");
        return;
      }
      runs.Add(seconds[0], seconds[1]);
    }
  }
  runs.Report(state, "ratio", "program", "empty");
}

}  // namespace

int main(int argc, char** argv) {
  for (const Request& request : kRequests) {
    if (access((std::string(TUNORA_CGI_DIR) + "/" + request.program + ".cgi").c_str(), X_OK) != 0) continue;
    std::string name = std::string("BM_FirstByte/") + request.program;
    if (request.label[0] != '\0') name += std::string("_") + request.label;
    benchmark::RegisterBenchmark(name.c_str(),
                                 [&request](benchmark::State& state) { StartBeside(state, request); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
