// /rest/NAME and /rest/NAME.view (lighttpd rewrites both to rest.cgi/NAME):
// the Subsonic REST API with the OpenSubsonic additions, for the music apps.
// GET or POST with a form body; f=json answers JSON, anything else XML. An
// endpoint fills one tree (or answers with media); this file only checks
// the call, and writes what the endpoint gives.
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/log.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/subsonic/rest_auth.h"
#include "web/cgi/subsonic/rest_endpoints.h"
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

void WriteTree(const RestNode& root, bool json) {
  if (json) {
    Json::Value body;
    body["subsonic-response"] = root.ToJson();
    WriteJson(200, body);
    return;
  }
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root.ToXml("subsonic-response", kNamespace) + "\n";
  WriteHeader("Status: 200 OK");
  WriteHeader("Content-Type: text/xml; charset=utf-8");
  WriteHeader("Cache-Control: no-store");
  WriteHeader("Content-Length: " + std::to_string(text.size()));
  EndHeaders();
  if (Request::Variable("REQUEST_METHOD") != "HEAD") WriteBody(text.data(), text.size());
  FlushAnswer();
}

void WriteFailure(const RestError& error, bool json) {
  RestNode root = Envelope(false);
  root.Child("error").Set("code", error.code()).Set("message", error.what());
  WriteTree(root, json);
}

void WriteMedia(const MediaAnswer& answer, bool head) {
  WriteHeader("Status: " + StatusText(answer.status));
  for (const std::string& line : answer.headers) WriteHeader(line);
  EndHeaders();
  if (!head && answer.body) answer.body([](const char* data, size_t size) { return WriteBody(data, size); });
  FlushAnswer();
}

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
  if (request.method() != "GET" && request.method() != "HEAD" && request.method() != "POST")
    throw HttpError(405, "Use GET or POST for this request.", {"Allow: GET, HEAD, POST"});
  RestCall anonymous("", request.AllParams());
  bool json = anonymous.Param("f") == "json";
  std::string name = EndpointName(request.pathInfo());
  try {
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
      WriteMedia(endpoint->media(call), call.head);
      return;
    }
    RestNode root = Envelope(true);
    endpoint->tree(call, root);
    WriteTree(root, json);
  } catch (const RestError& error) {
    if (AnswerStarted()) throw;
    WriteFailure(error, json);
  }
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Rest); }
