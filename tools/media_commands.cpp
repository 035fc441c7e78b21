// resolve and local: media id lists turned into playlist records, shown in
// the order the library chained them.
#include <stdlib.h>

#include "host/id_list.h"
#include "platform/playlist_rec.h"
#include "tools/commands.h"
#include "tools/library_exports.h"

namespace tunora_tool {
namespace {

// jsoncpp copies the text, so the object stays valid after TakeRecords frees the record. An empty
// title stays empty here; only the text lines replace it with "(no title)".
Json::Value RecordJson(const _PLAYLIST_REC& record) {
  Json::Value json{Json::objectValue};
  json["id"] = record.ulID;
  json["title"] = record.szTitle;
  json["path"] = record.szPath;
  json["cover"] = record.szCoverUrl;
  json["bitrate"] = record.ulBitrate;
  json["type"] = record.szType;
  return json;
}

void AddRecordLines(Report& report, size_t number, const _PLAYLIST_REC& record) {
  // Id 12 shows as "song 12"; id 0 is not presented as a song number.
  std::string what = record.ulID != 0 ? "song " + std::to_string(record.ulID) : std::string("item (id 0)");
  std::string title = record.szTitle[0] != '\0' ? record.szTitle : "(no title)";
  report.Line("  " + std::to_string(number) + ". " + what + ": " + title);
  report.Line(std::string("     path:     ") + record.szPath);
  report.Line(std::string("     cover:    ") + record.szCoverUrl);
  report.Line("     bit rate: " + std::to_string(record.ulBitrate));
}

// Shows every record of the list and releases it: the list is the caller's,
// one heap block per record.
void TakeRecords(Report& report, _PLAYLIST_REC* list) {
  // A null list is valid input: it gives an empty array and the line "0 records".
  Json::Value records{Json::arrayValue};
  size_t number = 0;
  while (list != nullptr) {
    // The link is read before the block is freed; afterwards list->pNext may no longer be touched.
    _PLAYLIST_REC* next = list->pNext;
    records.append(RecordJson(*list));
    AddRecordLines(report, ++number, *list);
    free(list);
    list = next;
  }
  report.json["records"] = records;
  report.Line(std::to_string(number) + (number == 1 ? " record" : " records"));
}

// The ids one per line, split where the library splits them.
void AddQueueLines(Report& report, const std::string& user, const std::string& idList) {
  const std::string separator = tunora_host::IdListSeparator(idList);
  std::vector<std::string> ids = tunora_host::SplitIdList(idList);
  report.Line("queue of " + user + ", " + std::to_string(ids.size()) + " ids separated by \"" + separator +
              "\":");
  for (const std::string& id : ids) report.Line("  " + id);
  report.Line("records:");
}

// The list is shown and released whatever the result, so records chained before a failure are
// neither lost nor leaked. The failure is added after them.
void Finish(Report& report, int result, _PLAYLIST_REC* list, const char* function) {
  report.json["result"] = result;
  TakeRecords(report, list);
  if (result != TUNORA_MEDIA_OK)
    report.Fail(kExitFailed, std::string(function) + " failed (result " + std::to_string(result) +
                                 "; -v shows the library's log lines)");
}

}  // namespace

Report RunResolve(const ResolveArgs& args) {
  Report report;
  auto* getMediaListFromMixedIDList = TUNORA_FIND_EXPORT(GetMediaListFromMixedIDList, report);
  // The lookup has already marked the report as failed and named the export, so it is returned as
  // it stands.
  if (getMediaListFromMixedIDList == nullptr) return report;
  std::string idList = tunora_host::JoinIdList(args.ids);
  report.json["user"] = args.user;
  report.json["idList"] = idList;
  // Added before the call, so the ids appear ahead of the records, and also when the call fails.
  AddQueueLines(report, args.user, idList);
  // Starts as null, so a call that returns without setting it leaves an empty list for Finish.
  _PLAYLIST_REC* list = nullptr;
  int result = getMediaListFromMixedIDList(args.user.c_str(), idList.c_str(), &list);
  Finish(report, result, list, "GetMediaListFromMixedIDList");
  return report;
}

Report RunLocal(const LocalArgs& args) {
  Report report;
  // C++ linkage: its symbol is the mangled name hosts bind.
  auto* getMediaListFromLocalIDList = FindExport<decltype(GetMediaListFromLocalIDList)>(
      "GetMediaListFromLocalIDList", "_Z27GetMediaListFromLocalIDListPKcS0_S0_PP13_PLAYLIST_REC", report);
  // The mangled symbol spells out the parameter types. If the signature changes in the header and
  // the library, the string must change with it, or the lookup finds nothing and the command ends
  // here.
  if (getMediaListFromLocalIDList == nullptr) return report;
  std::string selector = args.library;
  // "shared" becomes "actual_shared" and "personal" becomes "actual_personal"; other text goes to
  // the library unchanged.
  if (selector == "shared" || selector == "personal") selector = "actual_" + selector;
  report.json["library"] = selector;
  report.json["user"] = args.user;
  report.json["idList"] = args.idList;
  report.Line(selector + " songs of " + args.user + ": " + args.idList);
  _PLAYLIST_REC* list = nullptr;
  int result = getMediaListFromLocalIDList(selector.c_str(), args.user.c_str(), args.idList.c_str(), &list);
  Finish(report, result, list, "GetMediaListFromLocalIDList");
  return report;
}

}  // namespace tunora_tool
