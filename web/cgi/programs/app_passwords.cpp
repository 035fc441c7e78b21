// app_passwords.cgi: the session user's app passwords. GET lists them
// without secrets; POST name=NAME makes one and answers its password, the
// only time it is shown; POST delete=ID revokes one at once.
#include <syslog.h>
#include <time.h>

#include "web/cgi/accounts/app_password_store.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/frame/utf8_text.h"
#include "web/cgi/session/session_check.h"

namespace tunora_web {
namespace {

Json::Value Time(int64_t seconds) {
  if (seconds <= 0) return Json::Value();
  time_t at = static_cast<time_t>(seconds);
  struct tm utc;
  char text[32];
  if (gmtime_r(&at, &utc) == nullptr || strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
    return Json::Value();
  return text;
}

// What a log line may show of a user's text.
std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text.substr(0, 64))
    shown += c >= 0x20 && c < 0x7f && c != '"' ? static_cast<char>(c) : '?';
  return shown;
}

void List(const SessionUser& user) {
  Json::Value items(Json::arrayValue);
  for (const AppPassword& entry : AppPasswordStore::Open().List(user.name)) {
    Json::Value item;
    item["id"] = entry.id;
    item["name"] = ValidUtf8(entry.name);
    item["created"] = Time(entry.created);
    item["lastUsed"] = Time(entry.lastUsed);
    item["client"] = entry.client.empty() ? Json::Value() : Json::Value(ValidUtf8(entry.client));
    items.append(item);
  }
  Json::Value body;
  body["items"] = items;
  WriteJson(200, body);
}

void Create(const SessionUser& user, const std::string& name) {
  CreatedAppPassword created = AppPasswordStore::Open().Create(user.name, name);
  TUNORA_WEB_RECORD(LOG_AUTH | LOG_NOTICE, "app password %s (\"%s\") made for \"%s\"",
                    created.entry.id.c_str(), Printable(name).c_str(), Printable(user.name).c_str());
  Json::Value body;
  body["id"] = created.entry.id;
  body["name"] = created.entry.name;
  body["password"] = created.password;
  WriteJson(200, body);
}

void Revoke(const SessionUser& user, const std::string& id) {
  if (!AppPasswordStore::Open().Revoke(user.name, id)) throw HttpError(404, "No such app password.");
  TUNORA_WEB_RECORD(LOG_AUTH | LOG_NOTICE, "app password %s of \"%s\" revoked", Printable(id).c_str(),
                    Printable(user.name).c_str());
  Json::Value body;
  body["deleted"] = true;
  WriteJson(200, body);
}

void AppPasswords(const Request& request) {
  RequireNoPathInfo(request);
  if (request.method() == "GET") {
    List(RequireSession(request));
    return;
  }
  if (request.method() != "POST")
    throw HttpError(405, "Use GET or POST for this request.", {"Allow: GET, POST"});
  RequireSameOrigin();
  SessionUser user = RequireSession(request);
  std::optional<std::string> name = request.Param("name");
  std::optional<std::string> id = request.Param("delete");
  if (name.has_value() == id.has_value()) throw HttpError(400, "Say one: name=NAME or delete=ID.");
  if (name) {
    Create(user, *name);
  } else {
    Revoke(user, *id);
  }
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::AppPasswords, tunora_web::SavedRoot::kDrop); }
