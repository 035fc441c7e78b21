// A small appliance for the CGI programs' tests, seeded once per test suite
// in the sandbox's private /tmp: users alice (personal library), bob and
// admin; shared songs 1 (with a PNG cover) and 2 (none) of 2000 frames
// each; alice's personal song 1 (with a JPEG cover); two favorite stations,
// one on the local radio server, one elsewhere. The programs' state folder
// (the login throttle, the lock queue, the cover cache) is the suite's own.
#ifndef TUNORA_TESTS_WEB_WEB_APPLIANCE_H
#define TUNORA_TESTS_WEB_WEB_APPLIANCE_H

#include <gtest/gtest.h>
#include <json/value.h>

#include <map>
#include <string>

#include "cgi_runner.h"

namespace tunora_test {

constexpr int kSongFrames = 2000;  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417 bytes each
constexpr char kLocalRadio[] = "http://127.0.0.1:9";

class WebTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // The settings lighttpd's configuration gives every program.
  static std::map<std::string, std::string> Server();
  // The programs' state folder (TUNORA_WEB_STATE_DIR), mode 0700.
  static std::string StateFolder() { return root_ + "/state"; }
  // A fresh, empty state folder, mode 0700, at path.
  static void MakeStateFolder(const std::string& path);
  static CgiAnswer Run(const std::string& program, const CgiRequest& request) {
    return RunCgi(program, request, Server());
  }
  // A live session's cookie ("id=..."), logged in once per suite.
  static std::string CookieOf(const std::string& user);
  static std::string NewSession(const std::string& user);

  static CgiAnswer Get(const std::string& program, const std::string& query, const std::string& cookie);
  // A REST API call of user (an app password made once per suite on the
  // page, sent as apiKey); query without credentials, "&"-joined.
  // variables: further ones of the request (HTTP_IF_NONE_MATCH, ...).
  static CgiAnswer Rest(const std::string& user, const std::string& endpoint, const std::string& query,
                        const std::map<std::string, std::string>& variables = {});
  // The same with the programs' environment given.
  static CgiAnswer RestWith(const std::map<std::string, std::string>& server, const std::string& user,
                            const std::string& endpoint, const std::string& query,
                            const std::map<std::string, std::string>& variables = {});
  static CgiAnswer Post(const std::string& program, const std::string& body, const std::string& cookie);

  static std::string root_;            // the simulator root
  static std::string sharedSongPath_;  // shared song 1
  static std::string coverPng_;        // its picture
  static std::string personalCoverJpeg_;

 private:
  static std::map<std::string, std::string> cookies_;
  static std::map<std::string, std::string> appPasswords_;
};

Json::Value ParseJson(const std::string& text);

// The subsonic-response of a failure in format ("xml", "json", or "jsonp"
// for the callback cb) as JSON: its status and error code; null when the
// body is none of them.
Json::Value ResponseOf(const CgiAnswer& answer, const std::string& format);

// The API's formats and the content type each answers with.
struct ApiFormat {
  const char* format;
  const char* type;
};
inline constexpr ApiFormat kApiFormats[] = {{"xml", "text/xml; charset=utf-8"},
                                            {"json", "application/json"},
                                            {"jsonp", "text/javascript; charset=utf-8"}};

}  // namespace tunora_test

#endif
