/*
 * Turns a finished Report into output in one of two forms and hands back its exit code.
 */
#include "tools/report.h"

#include <json/writer.h>
#include <stdio.h>

namespace tunora_tool {

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  return Json::writeString(builder, value) + "\n";
}

int Emit(const Report& report, bool asJson, const char* command) {
  if (asJson) {
    Json::Value out = report.json;
    // Set after the command's own fields, so these keys win over any of the same name.
    out["ok"] = report.ok();
    out["exitCode"] = report.exitCode;
    if (!report.problem.empty()) out["error"] = report.problem;
    fputs(JsonText(out).c_str(), stdout);
  } else {
    fputs(report.text.c_str(), stdout);
    if (!report.problem.empty()) fprintf(stderr, "tunora %s: %s\n", command, report.problem.c_str());
  }
  fflush(stdout);
  return report.exitCode;
}

}  // namespace tunora_tool
