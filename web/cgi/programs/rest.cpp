// /rest/NAME and /rest/NAME.view (lighttpd rewrites both to rest.cgi/NAME):
// the Subsonic REST API with the OpenSubsonic additions, for the music apps.
// GET or POST with a form body; f=json answers JSON, f=jsonp JSON for a
// callback, anything else XML. An
// endpoint fills one tree (or answers with media); this file only checks
// the call, and writes what the endpoint gives.
#include <cgicc/CgiUtils.h>

#include <map>
#include <sstream>

#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/subsonic/rest_auth.h"
#include "web/cgi/subsonic/rest_endpoints.h"
#include "web/cgi/subsonic/rest_kept_answers.h"
#include "web/cgi/subsonic/rest_version.h"

namespace tunora_web {
namespace {

constexpr char kNamespace[] = "http://subsonic.org/restapi";

// The endpoint's name from the path: "/getAlbum" or "/getAlbum.view".
std::string EndpointName(const std::string& pathInfo) {
  std::string name = pathInfo.empty() ? "" : pathInfo.substr(1);
  const std::string view = ".view";
  if (name.size() > view.size() && name.compare(name.size() - view.size(), view.size(), view) == 0)
    name.erase(name.size() - view.size());
  return name;
}

RestNode Envelope(bool ok) {
  RestNode root;
  root.Set("status", ok ? "ok" : "failed")
      .Set("version", kRestApiVersion)
      .Set("type", kRestServerType)
      .Set("serverVersion", kRestServerVersion)
      .Set("openSubsonic", true);
  return root;
}

// A kept answer (one with an ETag) may be stored by the client, which asks
// again with If-None-Match each time; any other is not stored at all.
void WriteText(int status, const std::string& type, const std::string& text,
               const std::vector<std::string>& headers, bool revalidated = false) {
  WriteHeader("Status: " + StatusText(status));
  WriteHeader("Content-Type: " + type);
  WriteHeader(revalidated ? "Cache-Control: private, no-cache" : "Cache-Control: no-store");
  WriteHeader("Content-Length: " + std::to_string(text.size()));
  for (const std::string& line : headers) WriteHeader(line);
  EndHeaders();
  if (Request::Variable("REQUEST_METHOD") != "HEAD") WriteBody(text.data(), text.size());
  FlushAnswer();
}

// What answers are written in: f=json, f=jsonp with callback (the name of
// the asking page's function), anything else XML.
struct Format {
  enum Kind { kXml, kJson, kJsonp } kind = kXml;
  std::string callback;  // a checked function name, "" when missing or not one
};

bool IsFunctionName(const std::string& name) {
  if (name.empty() || name.size() > 100 || (name[0] >= '0' && name[0] <= '9') || name[0] == '.') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '$' || c == '.'))
      return false;
  return true;
}

Format FormatOf(const std::optional<std::string>& f, const std::optional<std::string>& callback) {
  Format format;
  if (f == "json") format.kind = Format::kJson;
  if (f == "jsonp") {
    format.kind = Format::kJsonp;
    if (IsFunctionName(callback.value_or(""))) format.callback = *callback;
  }
  return format;
}

// Read on its own, so that a call refused for another parameter (one
// holding a NUL) is still answered in the format it asked for.
Format FormatAsked(const Request& request) {
  try {
    return FormatOf(request.Param("f"), request.Param("callback"));
  } catch (const HttpError&) {
    return Format();
  }
}

// The format from the query string alone, for a request the frame refused
// before it was read (its body may never be): the first of each name, as
// the request would take it; what does not decode asks for nothing.
Format FormatInQuery() {
  std::map<std::string, std::string> asked;
  std::istringstream query(Request::Variable("QUERY_STRING"));
  for (std::string pair; std::getline(query, pair, '&');) {
    size_t equals = pair.find('=');
    std::string name = cgicc::form_urldecode(pair.substr(0, equals));
    if ((name == "f" || name == "callback") && asked.count(name) == 0)
      asked[name] = equals == std::string::npos ? "" : cgicc::form_urldecode(pair.substr(equals + 1));
  }
  auto find = [&asked](const char* name) -> std::optional<std::string> {
    auto entry = asked.find(name);
    if (entry == asked.end()) return std::nullopt;
    return entry->second;
  };
  return FormatOf(find("f"), find("callback"));
}

struct Rendered {
  std::string type, text;
};

// Without a usable callback there is no script to call: the error that
// says so goes out as plain JSON.
std::string TypeOf(const Format& format) {
  if (format.kind == Format::kXml) return "text/xml; charset=utf-8";
  return format.callback.empty() ? "application/json" : "text/javascript; charset=utf-8";
}

Rendered Render(const RestNode& root, const Format& format) {
  if (format.kind == Format::kXml)
    return {TypeOf(format), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                                root.ToXml("subsonic-response", kNamespace) + "\n"};
  Json::Value body;
  body["subsonic-response"] = root.ToJson();
  if (format.callback.empty()) return {TypeOf(format), JsonText(body) + "\n"};
  return {TypeOf(format), format.callback + "(" + JsonText(body) + ");\n"};
}

void WriteTree(const RestNode& root, const Format& format, int status = 200,
               const std::vector<std::string>& headers = {}) {
  Rendered rendered = Render(root, format);
  WriteText(status, rendered.type, rendered.text, headers);
}

// What tells the formats' answers apart, the callback's name included.
std::string FormatKey(const Format& format) {
  return std::to_string(static_cast<int>(format.kind)) + ":" + format.callback;
}

// The answer kept under name, made and kept first when there is none; 304
// to a client that holds it already.
void WriteKept(const std::string& name, const RestEndpoint& endpoint, const RestCall& call,
               const Format& format) {
  std::string etag = "\"" + name + "\"";
  std::vector<std::string> headers = {"ETag: " + etag};
  if (MatchesETag(Request::Variable("HTTP_IF_NONE_MATCH"), etag)) {
    WriteHeader("Status: " + StatusText(304));
    WriteHeader("Cache-Control: private, no-cache");
    for (const std::string& line : headers) WriteHeader(line);
    EndHeaders();
    FlushAnswer();
    return;
  }
  Rendered rendered{TypeOf(format), ""};
  if (std::optional<std::string> kept = FindKeptAnswer(name)) {
    rendered.text = std::move(*kept);
  } else {
    RestNode root = Envelope(true);
    endpoint.tree(call, root);
    rendered = Render(root, format);
    KeepAnswer(name, rendered.text);
  }
  WriteText(200, rendered.type, rendered.text, headers, true);
}

void WriteFailure(const RestError& error, const Format& format, int status = 200,
                  const std::vector<std::string>& headers = {}) {
  RestNode root = Envelope(false);
  root.Child("error").Set("code", error.code()).Set("message", error.what());
  WriteTree(root, format, status, headers);
}

// What the code below the programs refused, in the API's terms.
void WriteRefusal(const HttpError& error, const Format& format) {
  WriteFailure(RestError(RestCodeOf(error.kind()), error.what()), format, RestStatusOf(error.kind()),
               error.headers());
}

// What the frame refused before Rest ran, or what escaped it.
void RefuseCall(const HttpError& error) { WriteRefusal(error, FormatInQuery()); }

// The client's name and protocol version, as its log line gives them.
void LogCall(const std::string& endpoint, const RestCall& call) {
  std::string client = call.Param("c").value_or("-").substr(0, 80);
  std::string version = call.Param("v").value_or("-").substr(0, 20);
  for (char& c : client)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  for (char& c : version)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  TUNORA_WEB_LOG("%s by %s, client \"%s\", version %s", endpoint.c_str(),
                 call.user().empty() ? "-" : call.user().c_str(), client.c_str(), version.c_str());
}

void Rest(const Request& request) {
  Format format = FormatAsked(request);
  std::string name = EndpointName(request.pathInfo());
  try {
    if (request.method() != "GET" && request.method() != "HEAD" && request.method() != "POST")
      throw HttpError(405, "Use GET or POST for this request.", {"Allow: GET, HEAD, POST"});
    if (format.kind == Format::kJsonp && format.callback.empty())
      throw RestError(kRestMissingParameter,
                      "Required parameter \"callback\" is missing or no function name.");
    RestCall anonymous("", request.AllParams());
    const RestEndpoint* endpoint = FindRestEndpoint(name);
    if (endpoint == nullptr)
      throw RestError(kRestNotFound, "There is no endpoint \"" + name.substr(0, 60) + "\".");
    CheckRestVersion(anonymous.Param("v"));
    std::string user = endpoint->open ? "" : AuthenticateRestCall(anonymous);
    RestCall call(user, request.AllParams());
    call.head = IsHead(request);
    call.range = Request::Variable("HTTP_RANGE");
    LogCall(name, call);
    if (endpoint->media) {
      WriteMediaAnswer(endpoint->media(call), call.head);
      return;
    }
    std::string kept = KeptAnswerName(name, call, FormatKey(format));
    if (!kept.empty()) {
      WriteKept(kept, *endpoint, call, format);
      return;
    }
    RestNode root = Envelope(true);
    endpoint->tree(call, root);
    WriteTree(root, format);
  } catch (const RestError& error) {
    if (AnswerStarted()) throw;
    WriteFailure(error, format);
  } catch (const HttpError& error) {
    if (AnswerStarted()) throw;
    WriteRefusal(error, format);
  } catch (const std::exception& error) {
    if (AnswerStarted()) throw;
    TUNORA_WEB_LOG("%s", error.what());
    WriteFailure(RestError(kRestGeneric, "The music server could not answer this request."), format);
  }
}

}  // namespace
}  // namespace tunora_web

// The parser faces the network: no saved root behind it. Making playlists
// in the users' folders and giving them back to their owners need root, and
// go to the helper.
int main() {
  return tunora_web::RunProgram(tunora_web::Rest, tunora_web::SavedRoot::kDropWithHelper,
                                tunora_web::RefuseCall);
}
