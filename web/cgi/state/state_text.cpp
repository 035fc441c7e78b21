#include "web/cgi/state/state_text.h"

#include <errno.h>
#include <fcntl.h>

#include <stdexcept>

#include "host/file_replacement.h"
#include "host/plain_file.h"
#include "web/cgi/state/state_folder.h"

namespace tunora_web {
namespace {

[[noreturn]] void Fail(StateTextFault fail, const char* what, int error) {
  fail(what, error);
  throw std::logic_error("a state file's fault must throw");
}

int Folder(StateTextFault fail) {
  int state = StateFolder();
  if (state < 0) Fail(fail, "no state folder", 0);
  return state;
}

}  // namespace

std::optional<std::string> ReadStateText(const char* name, size_t limit, StateTextFault fail) {
  tunora_host::PlainFile file =
      tunora_host::OpenPlainFile(Folder(fail), name, O_RDONLY, tunora_host::OwnerRule::Own());
  if (!file && file.fault() == tunora_host::FileFault::kSystem && file.error() == ENOENT) return std::nullopt;
  if (!file) Fail(fail, tunora_host::DescribeFault(file.fault()), file.error());
  std::string text;
  if (!tunora_host::ReadAll(file.fd(), text, limit)) Fail(fail, "cannot be read", errno);
  return text;
}

void ReplaceStateText(const char* name, const std::string& text, StateTextFault fail) {
  tunora_host::FileReplacement replacement(Folder(fail), name);
  if (!replacement.ok()) Fail(fail, "cannot be replaced", errno);
  if (!tunora_host::WriteAll(replacement.fd(), text) || !replacement.Commit())
    Fail(fail, "cannot be written", errno);
}

}  // namespace tunora_web
