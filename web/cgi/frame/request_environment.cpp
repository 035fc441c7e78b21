#include "web/cgi/frame/request_environment.h"

#include <unistd.h>

namespace tunora_web {
namespace {

// What the environment points at: kept until the next request's replaces it.
std::vector<std::string> g_lines;
std::vector<char*> g_pointers;

std::string NameOf(const std::string& line) { return line.substr(0, line.find('=')); }

bool IsOwnSetting(const std::string& name) {
  for (const char* prefix : {"TUNORA_", "LC_"})
    if (name.rfind(prefix, 0) == 0) return true;
  for (const char* exact : {"PATH", "TZ", "LANG", "TMPDIR"})
    if (name == exact) return true;
  return false;
}

}  // namespace

Variables::Variables(char* const* lines) {
  if (lines == nullptr) return;
  for (; *lines != nullptr; ++lines) {
    std::string line = *lines;
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    Set(line.substr(0, equals), line.substr(equals + 1));
  }
}

std::vector<std::string>::iterator Variables::Find(const std::string& name) {
  for (auto line = lines_.begin(); line != lines_.end(); ++line)
    if (line->size() > name.size() && (*line)[name.size()] == '=' && line->compare(0, name.size(), name) == 0)
      return line;
  return lines_.end();
}

std::optional<std::string> Variables::Get(const std::string& name) const {
  for (const std::string& line : lines_)
    if (line.size() > name.size() && line[name.size()] == '=' && line.compare(0, name.size(), name) == 0)
      return line.substr(name.size() + 1);
  return std::nullopt;
}

void Variables::Set(const std::string& name, const std::string& value) {
  auto line = Find(name);
  if (line != lines_.end())
    *line = name + "=" + value;
  else
    lines_.push_back(name + "=" + value);
}

void Variables::Unset(const std::string& name) {
  auto line = Find(name);
  if (line != lines_.end()) lines_.erase(line);
}

Variables OwnSettings(const Variables& started) {
  Variables settings;
  for (const std::string& line : started.lines()) {
    std::string name = NameOf(line);
    if (IsOwnSetting(name)) settings.Set(name, line.substr(name.size() + 1));
  }
  return settings;
}

Variables RequestVariables(const Variables& request, const Variables& settings) {
  Variables variables = request;
  for (const std::string& line : settings.lines()) {
    std::string name = NameOf(line);
    variables.Set(name, line.substr(name.size() + 1));
  }
  return variables;
}

void InstallEnvironment(const Variables& variables) {
  std::vector<std::string> lines = variables.lines();
  std::vector<char*> pointers;
  pointers.reserve(lines.size() + 1);
  for (std::string& line : lines) pointers.push_back(line.data());
  pointers.push_back(nullptr);
  environ = pointers.data();
  // Moved, not copied: the strings stay where environ points.
  g_lines = std::move(lines);
  g_pointers = std::move(pointers);
}

}  // namespace tunora_web
