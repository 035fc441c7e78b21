#include "web/cgi/frame/answer.h"

#include <json/writer.h>
#include <stdlib.h>
#include <string.h>

#include <stdexcept>

#include "web/cgi/frame/utf8_text.h"

namespace tunora_web {
namespace {

Answer* g_current = nullptr;

Answer& Current() {
  if (g_current == nullptr) throw std::logic_error("no request is being answered");
  return *g_current;
}

// Texts from the music library (tags, file names) are bytes as stored: made
// valid UTF-8 before they go out, so every answer is valid JSON text.
void MakeValid(Json::Value& value) {
  if (value.isString()) {
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    std::string text(begin, end);
    if (!IsValidUtf8(text)) value = ValidUtf8(text);
  } else if (value.isArray()) {
    for (Json::Value& item : value) MakeValid(item);
  } else if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      Json::Value& member = value[name];
      MakeValid(member);
      if (!IsValidUtf8(name)) {
        Json::Value moved = member;
        value.removeMember(name);
        value[ValidUtf8(name)] = moved;
      }
    }
  }
}

}  // namespace

std::string StatusText(int status) {
  switch (status) {
    case 200:
      return "200 OK";
    case 206:
      return "206 Partial Content";
    case 304:
      return "304 Not Modified";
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
    case 408:
      return "408 Request Timeout";
    case 409:
      return "409 Conflict";
    case 411:
      return "411 Length Required";
    case 413:
      return "413 Content Too Large";
    case 414:
      return "414 URI Too Long";
    case 416:
      return "416 Range Not Satisfiable";
    case 417:
      return "417 Expectation Failed";
    case 421:
      return "421 Misdirected Request";
    case 429:
      return "429 Too Many Requests";
    case 431:
      return "431 Request Header Fields Too Large";
    case 501:
      return "501 Not Implemented";
    case 502:
      return "502 Bad Gateway";
    case 504:
      return "504 Gateway Timeout";
    case 505:
      return "505 HTTP Version Not Supported";
    case 503:
      return "503 Service Unavailable";
    default:
      return "500 Internal Server Error";
  }
}

bool Answer::Put(const char* data, size_t size) {
  if (broken_) return false;
  if (size > 0 && !output_.Write(data, size)) broken_ = true;
  return !broken_;
}

void Answer::Header(const std::string& line) {
  started_ = true;
  Put(line.data(), line.size());
  Put("\r\n", 2);
}

void Answer::EndHeaders() {
  Header("X-Content-Type-Options: nosniff");
  // Answers of the programs are data, never a document: nothing in them
  // may run, load or be framed.
  Header("Content-Security-Policy: default-src 'none'; frame-ancestors 'none'");
  Header("Referrer-Policy: same-origin");
  Put("\r\n", 2);
}

bool Answer::Body(const char* data, size_t size) { return Put(data, size); }

bool Answer::Flush() {
  if (!broken_ && !output_.Flush()) broken_ = true;
  return !broken_;
}

CurrentAnswer::CurrentAnswer(Answer& answer) : previous_(g_current) { g_current = &answer; }

CurrentAnswer::~CurrentAnswer() { g_current = previous_; }

void WriteHeader(const std::string& line) { Current().Header(line); }

void EndHeaders() { Current().EndHeaders(); }

bool AnswerStarted() { return Current().started(); }

bool WriteBody(const char* data, size_t size) { return Current().Body(data, size); }

bool FlushAnswer() { return Current().Flush(); }

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  Json::Value valid = value;
  MakeValid(valid);
  return Json::writeString(builder, valid);
}

void WriteJson(int status, const Json::Value& body, const std::vector<std::string>& headers) {
  std::string text = JsonText(body) + "\n";
  WriteHeader("Status: " + StatusText(status));
  WriteHeader("Content-Type: application/json");
  WriteHeader("Cache-Control: no-store");
  WriteHeader("Content-Length: " + std::to_string(text.size()));
  for (const std::string& line : headers) WriteHeader(line);
  EndHeaders();
  const char* method = getenv("REQUEST_METHOD");
  if (method == nullptr || strcmp(method, "HEAD") != 0) WriteBody(text.data(), text.size());
  FlushAnswer();
}

void WriteError(int status, const std::string& message, const std::vector<std::string>& headers) {
  Json::Value body;
  body["error"] = message;
  WriteJson(status, body, headers);
}

}  // namespace tunora_web
