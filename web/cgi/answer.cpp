#include "web/cgi/answer.h"

#include <json/writer.h>
#include <stdio.h>

namespace tunora_web {
namespace {

// Set by the first header line and never reset, since written output cannot be taken back.
bool g_started = false;

}  // namespace

std::string StatusText(int status) {
  switch (status) {
    case 200:
      return "200 OK";
    case 206:
      return "206 Partial Content";
    case 400:
      return "400 Bad Request";
    case 401:
      return "401 Unauthorized";
    case 403:
      return "403 Forbidden";
    case 404:
      return "404 Not Found";
    case 405:
      return "405 Method Not Allowed";
    case 413:
      return "413 Content Too Large";
    case 416:
      return "416 Range Not Satisfiable";
    case 503:
      return "503 Service Unavailable";
    default:
      return "500 Internal Server Error";
  }
}

// line comes without its line break, which is added here.
void WriteHeader(const std::string& line) {
  g_started = true;
  fputs(line.c_str(), stdout);
  fputs("\r\n", stdout);
}

bool AnswerStarted() { return g_started; }

void WriteJson(int status, const Json::Value& body, const std::vector<std::string>& headers) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, body);
  text += "\n";
  WriteHeader("Status: " + StatusText(status));
  WriteHeader("Content-Type: application/json");
  WriteHeader("Cache-Control: no-store");
  WriteHeader("Content-Length: " + std::to_string(text.size()));
  for (const std::string& line : headers) WriteHeader(line);
  fputs("\r\n", stdout);
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
}

void WriteError(int status, const std::string& message, const std::vector<std::string>& headers) {
  Json::Value body;
  body["error"] = message;
  WriteJson(status, body, headers);
}

}  // namespace tunora_web
