// menu: the two exported menu tables, row by row.
#include <stdio.h>

#include "tools/commands.h"
#include "tunora_iphone.h"

namespace tunora_tool {
namespace {

// A host walks the rows until the first row whose id is null.
template <size_t N>
Json::Value TableRows(const char* const (&table)[N][4]) {
  Json::Value rows{Json::arrayValue};
  // N keeps the walk inside a table that has no null row. With five rows and a null id in the
  // fourth, three rows are returned.
  for (size_t r = 0; r < N && table[r][0] != nullptr; ++r) {
    Json::Value row{Json::objectValue};
    row["id"] = table[r][0];
    // Null cells become empty strings, so AddTable can pass the result of asCString to a %s.
    row["label"] = table[r][1] != nullptr ? table[r][1] : "";
    row["icon"] = table[r][2] != nullptr ? table[r][2] : "";
    row["image"] = table[r][3] != nullptr ? table[r][3] : "";
    rows.append(row);
  }
  return rows;
}

void AddTable(Report& report, const char* key, const char* title, const Json::Value& rows) {
  report.json[key] = rows;
  report.Line(std::string(title) + " (" + std::to_string(rows.size()) + " entries)");
  for (const Json::Value& row : rows) {
    char line[512];
    // The widths are minimums: a longer cell pushes the following columns to the right. A row
    // beyond 511 characters is cut, not overrun.
    snprintf(line, sizeof line, "  %-27s %-25s %-32s %s", row["id"].asCString(), row["label"].asCString(),
             row["icon"].asCString(), row["image"].asCString());
    report.Line(line);
  }
}

}  // namespace

// The tables are named directly, without a run-time lookup, so this command has no missing-export
// case to handle.
Report RunMenu() {
  Report report;
  AddTable(report, "rootMenu", "root menu (grzRootMenu)", TableRows(grzRootMenu));
  AddTable(report, "radioMenu", "radio menu (grzRadioItem)", TableRows(grzRadioItem));
  return report;
}

}  // namespace tunora_tool
