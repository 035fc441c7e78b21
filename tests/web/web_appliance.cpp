#include "web_appliance.h"

#include <json/reader.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "sandbox.h"
#include "tunora_sim/admin.h"

namespace tunora_test {

std::string WebTest::root_;
std::string WebTest::sharedSongPath_;
std::string WebTest::coverPng_;
std::string WebTest::personalCoverJpeg_;
std::map<std::string, std::string> WebTest::cookies_;
std::map<std::string, std::string> WebTest::appPasswords_;

namespace {

// Frames of FF FB 90 64 and a body that counts up, so every offset has its
// own bytes.
void WriteSong(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (int frame = 0; frame < kSongFrames; ++frame) {
    std::string bytes(417, '\0');
    bytes[0] = '\xFF', bytes[1] = '\xFB', bytes[2] = '\x90', bytes[3] = '\x64';
    // The body holds only values 1 to 200, so no 0xFF in it can pass for the start of a frame.
    // Offset 4 holds 5 in frame 0 and 6 in frame 1.
    for (size_t i = 4; i < bytes.size(); ++i) bytes[i] = static_cast<char>(1 + (frame + i) % 200);
    out << bytes;
  }
}

void AttachPicture(const std::string& path, const std::string& mime, const std::string& bytes) {
  TagLib::MPEG::File file(path.c_str(), false);
  auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
  frame->setMimeType(mime);
  frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  frame->setPicture(TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size())));
  // The tag takes ownership of the frame, so nothing deletes it here; true creates the tag when
  // the file has none, as after WriteSong.
  file.ID3v2Tag(true)->addFrame(frame);
  if (!file.save(TagLib::MPEG::File::ID3v2)) throw std::runtime_error("cannot tag " + path);
}

uint32_t AddSong(const std::string& owner, const std::string& path, const std::string& title) {
  tunora_sim::SongSpec song;
  song.owner = owner;
  song.path = path;
  song.title = title;
  song.artist = owner.empty() ? "Band" : "Alice";
  song.album = owner.empty() ? "Shared Album" : "Home";
  song.genre = "Pop";
  // 2000 frames of 1152 samples at 44100 Hz last 52.2 seconds.
  song.duration = 52;
  song.bitrate = 128;
  song.sampleRate = 44100;
  return tunora_sim::AddSong(song);
}

}  // namespace

void WebTest::SetUpTestSuite() {
  if (!InSandbox()) return;
  char folder[] = "/tmp/web-test.XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = folder;
  // Sessions start afresh with the appliance: a suite that ran the programs
  // as another account leaves a session file that root's programs refuse.
  unlink("/tmp/tunora_iphone.user");
  unlink("/tmp/tunora_iphone.user.lock");
  tunora_sim::Initialize(root_);
  MakeStateFolder(StateFolder());
  for (const char* name : {"alice", "bob", "admin"}) {
    tunora_sim::UserSpec user;
    user.name = name;
    user.password = std::string(name) + "-secret";
    user.personalLibrary = user.name == "alice";
    user.administrator = user.name == "admin";
    tunora_sim::AddUser(user);
  }
  std::string shared = root_ + "/music/shared";
  std::filesystem::create_directories(shared);
  sharedSongPath_ = shared + "/one.mp3";
  WriteSong(sharedSongPath_);
  coverPng_ = std::string("\x89PNG\r\n\x1a\n", 8) + "shared cover";
  AttachPicture(sharedSongPath_, "image/png", coverPng_);
  WriteSong(shared + "/two.mp3");
  EXPECT_EQ(AddSong("", sharedSongPath_, "Tagged Tune"), 1u);
  EXPECT_EQ(AddSong("", shared + "/two.mp3", "Plain Tune"), 2u);

  std::string personal = tunora_sim::FindUser("alice")->spec.personalLibraryFolder + "/home.mp3";
  WriteSong(personal);
  personalCoverJpeg_ = "\xFF\xD8\xFF\xE0 alice cover";
  AttachPicture(personal, "image/jpeg", personalCoverJpeg_);
  EXPECT_EQ(AddSong("alice", personal, "Home Tune"), 1u);

  tunora_sim::AddStation("favorite", std::string(R"({"url": ")") + kLocalRadio +
                                         R"(/harbour.mp3", "name": "Harbour", "bitrate": 128})");
  tunora_sim::AddStation("favorite", R"({"url": "http://radio.example.org/folk", "name": "Folk"})");
  tunora_sim::AddStation("genre:Jazz", R"({"url": "http://jazz.example.org/a", "name": "Jazz A"})");
  unlink("/var/services/music");
  if (symlink(shared.c_str(), "/var/services/music") != 0) throw std::runtime_error("symlink");
}

void WebTest::TearDownTestSuite() {
  cookies_.clear();
  appPasswords_.clear();
  if (!root_.empty()) std::filesystem::remove_all(root_);
  root_.clear();
}

void WebTest::SetUp() { TUNORA_REQUIRE_SANDBOX(); }

void WebTest::MakeStateFolder(const std::string& path) {
  std::filesystem::remove_all(path);
  if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make the state folder " + path);
}

std::map<std::string, std::string> WebTest::Server() {
  return {{"TUNORA_SIM_ROOT", root_},
          {"TUNORA_WEB_STATE_DIR", StateFolder()},
          {"TUNORA_RADIO_ORIGIN", kLocalRadio},
          {"TUNORA_SERVER_NAMES", "tunora.test"}};
}

// Logs in on each call and bypasses the cache. The name goes into the form body unencoded, so it
// must need no escaping.
std::string WebTest::NewSession(const std::string& user) {
  CgiRequest login;
  login.method = "POST";
  login.body = "user=" + user + "&password=" + user + "-secret";
  CgiAnswer answer = Run("login.cgi", login);
  std::string cookie = answer.Header("Set-Cookie");
  if (answer.status != 200 || cookie.empty()) throw std::runtime_error("login failed: " + answer.body);
  return cookie;
}

// The cached session is shared by the whole suite, so a test that logs out should take its cookie
// from NewSession instead.
std::string WebTest::CookieOf(const std::string& user) {
  if (cookies_.count(user) == 0) cookies_[user] = NewSession(user);
  return cookies_[user];
}

CgiAnswer WebTest::Rest(const std::string& user, const std::string& endpoint, const std::string& query,
                        const std::map<std::string, std::string>& variables) {
  return RestWith(Server(), user, endpoint, query, variables);
}

CgiAnswer WebTest::RestWith(const std::map<std::string, std::string>& server, const std::string& user,
                            const std::string& endpoint, const std::string& query,
                            const std::map<std::string, std::string>& variables) {
  // An app password is kept in the state folder: one per user and folder.
  auto folder = server.find("TUNORA_WEB_STATE_DIR");
  std::string& key = appPasswords_[(folder == server.end() ? "" : folder->second) + "\n" + user];
  if (key.empty()) {
    CgiRequest made;
    made.method = "POST";
    made.body = "name=test+app";
    made.cookie = CookieOf(user);
    CgiAnswer answer = RunCgi("app_passwords.cgi", made, server);
    EXPECT_EQ(answer.status, 200) << answer.body;
    key = ParseJson(answer.body)["password"].asString();
  }
  CgiRequest request;
  request.pathInfo = "/" + endpoint;
  request.query = "v=1.16.1&c=test&apiKey=" + key + (query.empty() ? "" : "&" + query);
  request.variables = variables;
  return RunCgi("rest.cgi", request, server);
}

// Splits the program at its first slash: "getcover.cgi/ebdart/3.jpg" runs getcover.cgi with the
// path info "/ebdart/3.jpg". Without a slash the whole text is the program.
CgiAnswer WebTest::Get(const std::string& program, const std::string& query, const std::string& cookie) {
  CgiRequest request;
  size_t slash = program.find('/');
  request.query = query;
  request.cookie = cookie;
  if (slash != std::string::npos) request.pathInfo = program.substr(slash);
  return Run(program.substr(0, slash), request);
}

CgiAnswer WebTest::Post(const std::string& program, const std::string& body, const std::string& cookie) {
  CgiRequest request;
  request.method = "POST";
  request.body = body;
  request.cookie = cookie;
  return Run(program, request);
}

// Bad JSON marks the test as failed but does not stop it, so the caller still gets a value to read
// from.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  std::istringstream in(text);
  Json::CharReaderBuilder reader;
  std::string errors;
  if (!Json::parseFromStream(reader, in, &value, &errors)) ADD_FAILURE() << "not JSON: " << text;
  return value;
}

Json::Value ResponseOf(const CgiAnswer& answer, const std::string& format) {
  Json::Value response;
  if (format == "xml") {
    std::smatch found;
    std::regex failed(
        R"re(<subsonic-response [^>]*status="(\w+)"[^>]*><error code="(\d+)" message="[^"]*"/>)re");
    if (!std::regex_search(answer.body, found, failed)) return response;
    response["status"] = found[1].str();
    response["error"]["code"] = std::stoi(found[2].str());
    return response;
  }
  std::string text = answer.body;
  if (format == "jsonp") {
    if (text.rfind("cb(", 0) != 0 || text.size() < 6 || text.compare(text.size() - 3, 3, ");\n") != 0)
      return response;
    text = text.substr(3, text.size() - 6);
  }
  return ParseJson(text)["subsonic-response"];
}

}  // namespace tunora_test
