#include "web/cgi/songs/media_answer.h"

#include "web/cgi/frame/answer.h"

namespace tunora_web {

void WriteMediaAnswer(const MediaAnswer& answer, bool head) {
  auto startAnswer = [&answer] {
    if (AnswerStarted()) return;
    WriteHeader("Status: " + StatusText(answer.status));
    for (const std::string& line : answer.headers) WriteHeader(line);
    EndHeaders();
  };
  if (!head && answer.body)
    answer.body([&startAnswer](const char* data, size_t size) {
      startAnswer();
      return WriteBody(data, size);
    });
  startAnswer();
  FlushAnswer();
}

}  // namespace tunora_web
