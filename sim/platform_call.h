// What every platform operation does first: append its line to the call
// journal and look up a fault set for it.
#ifndef TUNORA_SIM_PLATFORM_CALL_H
#define TUNORA_SIM_PLATFORM_CALL_H

#include <stdint.h>

#include <optional>
#include <string>

namespace tunora_sim::detail {

// One journal line, "Name(arg, arg, ...)".
class Call {
 public:
  explicit Call(const char* name) : name_(name), line_(name) { line_ += '('; }
  Call& Text(const char* text) { return Arg(text != nullptr ? text : "null"); }
  Call& Text(const std::string& text) { return Arg(text); }
  Call& Number(int64_t value) { return Arg(std::to_string(value)); }
  Call& Unsigned(uint64_t value) { return Arg(std::to_string(value)); }
  Call& Record(const void* record) { return Arg(record != nullptr ? "rec" : "null"); }
  Call& Json() { return Arg("json"); }

  const char* name() const { return name_; }
  std::string line() const { return line_ + ')'; }

 private:
  Call& Arg(const std::string& text) {
    if (args_++ > 0) line_ += ", ";
    line_ += text;
    return *this;
  }
  const char* name_;
  std::string line_;
  int args_ = 0;
};

// Journals the call; when a fault is set for it, records the fault's error
// code (if any) and returns the result the operation must give instead.
std::optional<int> BeginCall(const Call& call);

// Journals a call that takes no faults (the error state itself).
void JournalCall(const Call& call);

// Records an error in the SDK error state, with this source file's name.
void RecordError(int code, const char* sourceFile, int sourceLine);

}  // namespace tunora_sim::detail

#define SIM_ERROR(code) ::tunora_sim::detail::RecordError((code), __FILE__, __LINE__)

#endif
