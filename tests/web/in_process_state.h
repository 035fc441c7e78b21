// The stores' tests call the stores in the test process too, and a process
// keeps the first state folder it opens (web/cgi/state/state_folder.h),
// while every suite's appliance has a folder of its own. So these tests use
// one folder for the whole process, for their own calls and for the
// programs they run.
#ifndef TUNORA_TESTS_WEB_IN_PROCESS_STATE_H
#define TUNORA_TESTS_WEB_IN_PROCESS_STATE_H

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "web_appliance.h"

namespace tunora_test {

// Made once (mode 0700) in the sandbox's /tmp; the process's own calls read
// it from TUNORA_WEB_STATE_DIR.
inline std::string InProcessStateFolder() {
  static const std::string folder = [] {
    std::string path = "/tmp/web-test-in-process-state";
    mkdir(path.c_str(), 0700);
    if (chmod(path.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + path);
    setenv("TUNORA_WEB_STATE_DIR", path.c_str(), 1);
    return path;
  }();
  return folder;
}

// The server's settings with that folder.
inline std::map<std::string, std::string> WithInProcessState(std::map<std::string, std::string> server) {
  server["TUNORA_WEB_STATE_DIR"] = InProcessStateFolder();
  return server;
}

// A suite of such tests: the programs it runs, and StateFolder(), name that
// folder.
class InProcessStateTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    // Every test starts with no kept encodes: a kept one answers as a file.
    std::filesystem::remove_all(InProcessStateFolder() + "/transcodes");
  }
  static std::string StateFolder() { return InProcessStateFolder(); }
  static CgiAnswer Run(const std::string& program, const CgiRequest& request) {
    return RunCgi(program, request, WithInProcessState(Server()));
  }
  static CgiAnswer Rest(const std::string& user, const std::string& endpoint, const std::string& query) {
    return RestWith(WithInProcessState(Server()), user, endpoint, query);
  }
  static CgiAnswer Get(const std::string& program, const std::string& query, const std::string& cookie) {
    CgiRequest request;
    request.query = query;
    request.cookie = cookie;
    return Run(program, request);
  }
  static CgiAnswer Post(const std::string& program, const std::string& body, const std::string& cookie) {
    CgiRequest request;
    request.method = "POST";
    request.body = body;
    request.cookie = cookie;
    return Run(program, request);
  }
};

}  // namespace tunora_test

#endif
