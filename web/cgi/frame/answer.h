// Writing the answer of the request being served: the header block, then a
// body.
//
// The frame gives every request an Answer of its own on that request's
// output (standard output for a CGI program, the request's stream in a
// FastCGI worker) and makes it the current one while the handler runs; the
// functions below write to the current answer. Nothing of one request's
// answer is left for the next.
#ifndef TUNORA_WEB_ANSWER_H
#define TUNORA_WEB_ANSWER_H

#include <json/value.h>
#include <stddef.h>

#include <string>
#include <vector>

namespace tunora_web {

// Where an answer's bytes go.
class AnswerOutput {
 public:
  virtual ~AnswerOutput() = default;
  // False once the bytes can no longer be delivered (the client went away).
  virtual bool Write(const char* data, size_t size) = 0;
  virtual bool Flush() = 0;
};

class Answer {
 public:
  explicit Answer(AnswerOutput& output) : output_(output) {}
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  void Header(const std::string& line);
  void EndHeaders();
  bool Body(const char* data, size_t size);
  bool Flush();
  bool started() const { return started_; }
  // Whether some bytes could not be delivered.
  bool broken() const { return broken_; }

 private:
  bool Put(const char* data, size_t size);

  AnswerOutput& output_;
  bool started_ = false;
  bool broken_ = false;
};

// Makes an answer the current one for its lifetime (the frame does, around
// each request).
class CurrentAnswer {
 public:
  explicit CurrentAnswer(Answer& answer);
  ~CurrentAnswer();
  CurrentAnswer(const CurrentAnswer&) = delete;
  CurrentAnswer& operator=(const CurrentAnswer&) = delete;

 private:
  Answer* previous_;
};

// "200 OK", "404 Not Found", ...
std::string StatusText(int status);

// One header line; the text must not hold a line break.
void WriteHeader(const std::string& line);

// The lines every answer carries (no type sniffing, no framing, no script,
// no referrer), then the blank line that ends the header block.
void EndHeaders();

// Whether any header line has gone out: past that, no error answer fits.
bool AnswerStarted();

// Bytes of the body, after EndHeaders, in pieces of any size (a song goes
// in chunks). False once the client has gone: the rest can be dropped.
bool WriteBody(const char* data, size_t size);

// Sends what is buffered; false once the client has gone.
bool FlushAnswer();

// The compact JSON text of value, its strings made valid UTF-8.
std::string JsonText(const Json::Value& value);

// Status, content type, no caching, the extra lines, the blank line and the
// compact JSON body (none for a HEAD request).
void WriteJson(int status, const Json::Value& body, const std::vector<std::string>& headers = {});

// {"error": message} with the status.
void WriteError(int status, const std::string& message, const std::vector<std::string>& headers = {});

}  // namespace tunora_web

#endif
