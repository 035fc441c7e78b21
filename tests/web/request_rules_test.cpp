// What every program holds to, whatever it serves: the client address the
// library records, the names the server answers to, UTF-8 in and out, the
// headers of every answer, the web server's own refusals, HEAD, and the
// names a playlist may take.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

// The UTF-8 bytes of U+FFFD, the replacement character. One stands in for each undecodable byte,
// so the two bytes FF FE in the test song's title must come out as two of these.
const char kReplacement[] = "\xEF\xBF\xBD";

// Adds one song with tags that are not UTF-8 to the appliance WebTest sets up. The song is shared
// by the whole suite, and only its id is kept for the tests.
class RequestRules : public WebTest {
 protected:
  // gtest calls just this static function and not the one it hides, so the base setup has to be
  // called here, and first: root_ comes from it. With root_ still empty there is no music folder
  // to add a song to, and badTitleId_ stays empty.
  static void SetUpTestSuite() {
    WebTest::SetUpTestSuite();
    if (root_.empty()) return;
    tunora_sim::SongSpec song;
    song.path = root_ + "/music/shared/two.mp3";
    // FF and FE occur nowhere in UTF-8. The hex escape ends at the "n" because that is no hex
    // digit; a letter from a to f there would be read as part of the escape.
    song.title = "bad\xFF\xFEname";
    song.album = "Raw \xC0\xAF bytes";
    badTitleId_ = std::to_string(tunora_sim::AddSong(song));
  }
  static std::string badTitleId_;
};
std::string RequestRules::badTitleId_;

// The client address field of the session record that holds the cookie's id.
std::string RecordedAddress(const std::string& cookie) {
  // Takes what follows "id=" to the end, which works because the login cookie carries no
  // attributes after the id. Without any "=" the whole text is taken, since npos + 1 is 0.
  std::string id = cookie.substr(cookie.find('=') + 1);
  std::ifstream sessions("/tmp/tunora_iphone.user");
  // A record is one line of fields parted by colons, the address first. The id is sought with a
  // colon on both sides so that it matches a whole field and not a part of a longer one.
  for (std::string line; std::getline(sessions, line);)
    if (line.find(":" + id + ":") != std::string::npos) return line.substr(0, line.find(':'));
  // No case expects this text, so a missing record fails the comparison and shows up by name in
  // the message.
  return "(no record)";
}

TEST_F(RequestRules, TheProgramsDecideTheClientAddress) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> variables;
    const char* recorded;
  };
  const std::string trusted = "127.0.0.5";
  std::vector<Case> cases = {
      {"forwarded-for from a client", {{"HTTP_X_FORWARDED_FOR", "10.8.8.8"}}, "127.0.0.1"},
      {"client IP from a client", {{"HTTP_CLIENT_IP", "10.8.8.8"}}, "127.0.0.1"},
      {"an IPv6 forwarded-for", {{"HTTP_X_FORWARDED_FOR", "fe80::1"}}, "127.0.0.1"},
      {"a list is configured, but not this peer",
       {{"TUNORA_TRUSTED_PROXIES", trusted}, {"HTTP_X_FORWARDED_FOR", "10.8.8.8"}},
       "127.0.0.1"},
      {"the trusted proxy",
       {{"REMOTE_ADDR", trusted},
        {"TUNORA_TRUSTED_PROXIES", "10.0.0.1, " + trusted},
        {"HTTP_X_FORWARDED_FOR", "192.0.2.7"}},
       "192.0.2.7"},
      {"the trusted proxy's own entry is the last",
       {{"REMOTE_ADDR", trusted},
        {"TUNORA_TRUSTED_PROXIES", trusted},
        {"HTTP_X_FORWARDED_FOR", "10.8.8.8, 192.0.2.7"}},
       "192.0.2.7"},
      {"client IP through the trusted proxy",
       {{"REMOTE_ADDR", trusted}, {"TUNORA_TRUSTED_PROXIES", trusted}, {"HTTP_CLIENT_IP", "10.8.8.8"}},
       "127.0.0.5"},
  };
  // Each login pauses a second in the library: all at once.
  std::vector<std::future<CgiAnswer>> logins;
  for (const Case& c : cases) {
    CgiRequest login;
    login.method = "POST";
    login.body = "user=bob&password=bob-secret";
    login.variables = c.variables;
    // The request is captured by copy because the loop's variable is gone while the thread still
    // runs. The async policy forces a thread for each login, and keeping the future matters too:
    // the destructor of a dropped one would wait, making the logins run one by one.
    logins.push_back(std::async(std::launch::async, [login] { return Run("login.cgi", login); }));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    // Waits in the order of the cases, so each answer is matched with its own row whichever login
    // ends first.
    CgiAnswer answer = logins[i].get();
    ASSERT_EQ(answer.status, 200) << cases[i].what << ": " << answer.body;
    EXPECT_EQ(RecordedAddress(answer.Header("Set-Cookie")), cases[i].recorded) << cases[i].what;
  }
}

// Accepts IP addresses, localhost, the machine's name with or without ".local", and tunora.test.
// Port, letter case and a trailing dot do not count, so "LOCALHOST.:8080" passes. The rest of the
// name must match as a whole: "tunora.test.evil.example" merely begins with a good name and gets
// 421, as do brackets that are unclosed or followed by other text.
TEST_F(RequestRules, AForeignHostIsRefused) {
  // gethostname need not end a name it cuts short. The array is zeroed and its last byte withheld,
  // so the text ends in a null either way.
  char machine[256] = {};
  ASSERT_EQ(gethostname(machine, sizeof machine - 1), 0);
  struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:8080", 200},
      {"[::1]:8080", 200},
      {"192.0.2.1", 200},
      {"localhost", 200},
      {"LOCALHOST.:8080", 200},
      {"tunora.test:8080", 200},
      {machine, 200},
      {std::string(machine) + ".local", 200},
      {"evil.example", 421},
      {"tunora.test.evil.example", 421},
      {"127.0.0.1.nip.io", 421},
      {"localhost.evil.example:8080", 421},
      {"[::1", 421},
      {"[::1]x", 421},
  };
  for (const auto& c : cases) {
    CgiRequest request;
    request.query = "menu=root";
    request.cookie = CookieOf("alice");
    request.variables["HTTP_HOST"] = c.host;
    CgiAnswer answer = Run("menu.cgi", request);
    EXPECT_EQ(answer.status, c.status) << c.host;
    if (c.status == 421) {
      EXPECT_TRUE(ParseJson(answer.body)["error"].isString()) << c.host;
    }
  }
  // DNS rebinding: the other site's name as Host and as Origin.
  CgiRequest login;
  login.method = "POST";
  login.body = "user=alice&password=alice-secret";
  login.sameOrigin = false;
  // Origin and Host agree, so comparing the two would let this login through, and the password is
  // right as well. Only the check of the Host itself can refuse it, and it must do so before a
  // session cookie is set.
  login.variables = {{"HTTP_HOST", "evil.example"}, {"HTTP_ORIGIN", "http://evil.example"}};
  CgiAnswer answer = Run("login.cgi", login);
  EXPECT_EQ(answer.status, 421);
  EXPECT_TRUE(answer.HeadersNamed("Set-Cookie").empty());
}

// Covers both directions: a parameter that does not decode is refused with 400, whereas bad bytes
// already in the music library are replaced on the way out, so such a song can still be listed and
// queued.
TEST_F(RequestRules, ParametersMustBeUtf8AndAnswersAlwaysAre) {
  struct {
    const char* program;
    const char* method;
    const char* data;
  } invalid[] = {
      {"playlist.cgi", "POST", "name=bad%FF%FEname&shared=0"},
      {"playlist.cgi", "POST", "name=over%C0%AFlong&shared=0"},
      {"login.cgi", "POST", "user=al%E9&password=x"},
      {"browse.cgi", "GET", "by=musiclib_music_album&value=%ED%A0%80"},  // a surrogate
      {"stream.cgi", "GET", "id=1&t=%F4%90%80%80"},                      // past U+10FFFF
      {"queue.cgi", "POST", "ids=1_VANOSPTR_%E2%82"},                    // cut short
  };
  // In the rows without a note, C0 AF is a slash spelled in two bytes where one is enough, and E9
  // opens a three-byte sequence that the end of the value breaks off.
  for (const auto& c : invalid) {
    CgiRequest request;
    request.method = c.method;
    (request.method == "POST" ? request.body : request.query) = c.data;
    request.cookie = CookieOf("alice");
    CgiAnswer answer = Run(c.program, request);
    EXPECT_EQ(answer.status, 400) << c.program << " " << c.data << ": " << answer.body;
    // The error text must not hand the rejected bytes back, or the refusal would itself be invalid
    // JSON.
    EXPECT_EQ(answer.body.find('\xFF'), std::string::npos) << c.program;
  }
  // Tags the music library holds as raw bytes go out as valid text.
  for (const CgiAnswer& answer : {Post("queue.cgi", "ids=" + badTitleId_, CookieOf("alice")),
                                  Get("browse.cgi", "by=musiclib_music_all", CookieOf("alice"))}) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_NE(answer.body.find(std::string("bad") + kReplacement + kReplacement + "name"), std::string::npos)
        << answer.body;
    // These three bytes can never be part of valid UTF-8, so finding one means a tag went out raw.
    // AF is left out because it is a legal continuation byte in other characters.
    EXPECT_EQ(answer.body.find_first_of("\xFF\xFE\xC0"), std::string::npos) << answer.body;
  }
}

// Gathers one answer of each kind, errors and binary media included, and holds them all to the
// same headers.
TEST_F(RequestRules, EveryAnswerSaysNosniffNoFramingAndNoReferrer) {
  std::string alice = CookieOf("alice");
  CgiRequest notFound;
  // The web server hands its own error status to the error program in this variable.
  notFound.variables["REDIRECT_STATUS"] = "404";
  CgiRequest head;
  head.method = "HEAD";
  head.query = "id=1";
  head.cookie = alice;
  // The programs run while this array is being filled. Keep the order of the rows: the cache check
  // at the end picks the song and the two covers by their indexes 3, 5 and 6.
  struct {
    const char* what;
    CgiAnswer answer;
  } cases[] = {
      {"JSON", Get("menu.cgi", "menu=root", alice)},
      {"an error", Get("menu.cgi", "menu=root", "")},
      {"the web server's refusal", Run("notfound.cgi", notFound)},
      {"a song", Get("stream.cgi", "id=1", alice)},
      {"a song's HEAD", Run("stream.cgi", head)},
      {"a cover", Get("getcover.cgi/ebdart/1.jpg", "", alice)},
      {"a personal cover", Get("getcover.cgi/ebdart/1.jpg", "library=personal", alice)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer.Header("X-Content-Type-Options"), "nosniff") << c.what;
    std::string policy = c.answer.Header("Content-Security-Policy");
    // Needs its own check, because frame-ancestors does not fall back to default-src.
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << c.what;
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << c.what;
    EXPECT_EQ(c.answer.Header("Referrer-Policy"), "same-origin") << c.what;
  }
  // Media of a session stays out of every cache, so the next person on the
  // phone cannot see it after the logout.
  for (const auto& c : {cases[3], cases[5], cases[6]})
    EXPECT_EQ(c.answer.Header("Cache-Control"), "no-store") << c.what;
}

// A known refusal keeps its number. An empty value, "4x3", 200 and 999 name no usable error and
// become 404, while 418 is an error status outside the known ones and becomes 500.
TEST_F(RequestRules, TheWebServersRefusalsKeepTheirStatus) {
  struct {
    const char* passed;
    int status;
  } cases[] = {{"400", 400}, {"403", 403}, {"404", 404}, {"408", 408}, {"411", 411}, {"413", 413},
               {"414", 414}, {"417", 417}, {"431", 431}, {"501", 501}, {"505", 505}, {"", 404},
               {"200", 404}, {"4x3", 404}, {"999", 404}, {"418", 500}};
  for (const auto& c : cases) {
    CgiRequest request;
    request.variables["REDIRECT_STATUS"] = c.passed;
    CgiAnswer answer = Run("notfound.cgi", request);
    EXPECT_EQ(answer.status, c.status) << c.passed;
    EXPECT_TRUE(ParseJson(answer.body)["error"].isString()) << c.passed;
  }
}

// Sends each request twice, as GET and as HEAD, and wants equal status and headers. The rows
// include a byte range and an id that is not in the music, so partial and error answers are held
// to it too.
TEST_F(RequestRules, HeadAnswersAsGetWithoutTheBody) {
  struct {
    const char* program;
    const char* query;
    const char* range;
  } cases[] = {{"stream.cgi", "id=1", ""},
               {"stream.cgi", "id=1", "bytes=10-99"},
               {"stream.cgi", "id=1&t=12", ""},
               {"stream.cgi", "id=99", ""},
               {"getcover.cgi/ebdart/1.jpg", "", ""},
               {"getcover.cgi/ebdart/2.jpg", "", ""}};
  for (const auto& c : cases) {
    std::string what = std::string(c.program) + "?" + c.query + " " + c.range;
    CgiRequest request;
    std::string program = c.program;
    // Splits "getcover.cgi/ebdart/1.jpg" into the program and the path info "/ebdart/1.jpg".
    // Without a slash this is npos, and substr(0, npos) below gives the whole name.
    size_t slash = program.find('/');
    if (slash != std::string::npos) request.pathInfo = program.substr(slash);
    request.query = c.query;
    request.cookie = CookieOf("alice");
    // Set only when the row has a range, since an empty variable is not the same as an absent
    // header.
    if (*c.range != '\0') request.variables["HTTP_RANGE"] = c.range;
    CgiAnswer get = Run(program.substr(0, slash), request);
    request.method = "HEAD";
    CgiAnswer head = Run(program.substr(0, slash), request);
    EXPECT_EQ(head.status, get.status) << what;
    EXPECT_EQ(head.headers, get.headers) << what;
    EXPECT_EQ(head.body, "") << what;
    // Shows that there was a body to leave out; otherwise an empty HEAD body would prove nothing.
    EXPECT_NE(get.body, "") << what;
  }
  CgiRequest put;
  put.method = "PUT";
  put.query = "id=1";
  put.cookie = CookieOf("alice");
  CgiAnswer refused = Run("stream.cgi", put);
  EXPECT_EQ(refused.status, 405);
  EXPECT_EQ(refused.Header("Allow"), "GET, HEAD");
}

// What the frame refuses before a program runs is said in the program's own
// terms: the page's status and {"error"}, the API's subsonic-response
// failure in the format asked (HTTP 200), XML when the format cannot be read.
TEST_F(RequestRules, EachFrontSaysTheFramesRefusalsInItsOwnTerms) {
  struct {
    const char* what;
    const char* method;
    const char* query;  // of both fronts, besides the format
    std::map<std::string, std::string> variables;
    int pageStatus;
    bool formatReadable = true;
  } cases[] = {
      {"a method neither reads nor posts", "PUT", "id=1", {}, 405},
      {"a body beyond the bound", "POST", "id=1", {{"CONTENT_LENGTH", "100000"}}, 413},
      {"a length that is no number", "POST", "id=1", {{"CONTENT_LENGTH", "12x"}}, 400},
      {"a foreign Host", "GET", "id=1", {{"HTTP_HOST", "evil.example"}}, 421},
      {"a parameter with a NUL", "GET", "id=1%00", {}, 400},
      {"a parameter that is no UTF-8", "GET", "id=%FF%FE", {}, 400},
      {"a foreign Host, the format unreadable", "GET", "id=1", {{"HTTP_HOST", "evil.example"}}, 421, false},
      {"a NUL in the format too", "GET", "id=1%00", {}, 400, false},
  };
  const auto& formats = kApiFormats;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CgiRequest page;
    page.method = c.method;
    page.query = c.query;
    page.cookie = CookieOf("alice");
    page.variables = c.variables;
    CgiAnswer paged = Run("stream.cgi", page);
    EXPECT_EQ(paged.status, c.pageStatus) << paged.body;
    EXPECT_EQ(paged.Header("Content-Type"), "application/json");
    EXPECT_TRUE(ParseJson(paged.body)["error"].isString()) << paged.body;
    for (const auto& f : formats) {
      SCOPED_TRACE(f.format);
      std::string asked = c.formatReadable ? f.format : "xml";
      CgiRequest api = page;
      api.cookie.clear();
      api.pathInfo = "/ping.view";
      api.query = std::string("v=1.16.1&c=tests&") + c.query + "&callback=cb&f=" + f.format +
                  (c.formatReadable ? "" : "%00");
      CgiAnswer answer = Run("rest.cgi", api);
      EXPECT_EQ(answer.status, 200) << answer.body;
      EXPECT_EQ(answer.Header("Content-Type"), c.formatReadable ? f.type : "text/xml; charset=utf-8");
      Json::Value response = ResponseOf(answer, asked);
      EXPECT_EQ(response["status"].asString(), "failed") << answer.body;
      EXPECT_EQ(response["error"]["code"].asInt(), 0) << answer.body;
      EXPECT_EQ(answer.Header("Allow"), paged.status == 405 ? "GET, HEAD, POST" : "");
    }
  }
}

// Names are judged by their decoded characters, not their bytes: "a%E2%80%8Bb" is "a", U+200B, "b"
// and is refused, though accents, symbols and other scripts pass. Refused are controls, invisible
// and direction-changing characters, and commas and slashes along with their lookalikes.
TEST_F(RequestRules, PlaylistNamesMustBeShownAndPlayedBackSafely) {
  struct {
    const char* name;  // form-encoded
    int status;
  } cases[] = {
      {"Caf%C3%A9+%E2%98%95+mix", 200},  // accents and symbols are fine
      {"%E6%97%85%E8%A1%8C", 200},       // so is any script
      {"a%C2%85b", 400},                 // C1 control (NEL)
      {"a%C2%9Bb", 400},                 // C1 control (CSI)
      {"a%1Bb", 400},                    // C0 control
      {"abc%E2%80%AEgpj.exe", 400},      // right-to-left override
      {"%E2%80%8Fmix", 400},             // right-to-left mark
      {"a%E2%81%A6b", 400},              // left-to-right isolate
      {"a%E2%80%8Bb", 400},              // zero-width space
      {"a%EF%BB%BFb", 400},              // byte order mark
      {"a%E2%88%95b", 400},              // division slash
      {"a%E2%81%84b", 400},              // fraction slash
      {"a%EF%BC%8Fb", 400},              // fullwidth solidus
      {"a%EF%BC%BCb", 400},              // fullwidth reverse solidus
      {"a%2C+b", 400},                   // ","
      {"a%EF%BC%8Cb", 400},              // fullwidth comma
      {"a%D8%8Cb", 400},                 // Arabic comma
      {"a%E2%80%A8b", 400},              // line separator
      {"a%EE%80%80b", 400},              // private use
      {"a%EF%BF%BEb", 400},              // noncharacter
  };
  for (const auto& c : cases) {
    // The name goes in as it stands because the rows are already encoded; encoding it again would
    // turn each "%" into "%25" and test a harmless plain name.
    CgiAnswer answer = Post("playlist.cgi", std::string("shared=0&name=") + c.name, CookieOf("bob"));
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    if (c.status == 400) {
      EXPECT_TRUE(ParseJson(answer.body)["error"].isString()) << c.name;
    }
  }
}

}  // namespace
}  // namespace tunora_test
