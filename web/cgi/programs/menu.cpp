// GET menu.cgi?menu=root|radio: the rows of the library's menu tables.
#include "tunora_iphone.h"
#include "web/cgi/catalog/menu_labels.h"
#include "web/cgi/frame/answer.h"
#include "web/cgi/frame/http_error.h"
#include "web/cgi/frame/program.h"
#include "web/cgi/session/session_check.h"

namespace tunora_web {
namespace {

template <size_t Rows>
Json::Value Items(const char* const (&table)[Rows][4]) {
  Json::Value items(Json::arrayValue);
  for (size_t row = 0; row < Rows && table[row][0] != nullptr; ++row) {
    Json::Value item;
    item["id"] = table[row][0];
    item["label"] = MenuLabel(table[row][1]);
    item["icon"] = std::string("/") + table[row][3];
    items.append(item);
  }
  return items;
}

void Menu(const Request& request) {
  RequireMethod(request, "GET");
  RequireNoPathInfo(request);
  RequireSession(request);
  std::string menu = request.RequiredParam("menu");
  Json::Value body;
  body["menu"] = menu;
  if (menu == "root")
    body["items"] = Items(grzRootMenu);
  else if (menu == "radio")
    body["items"] = Items(grzRadioItem);
  else
    throw HttpError(400, "The menu is \"root\" or \"radio\".");
  WriteJson(200, body);
}

}  // namespace
}  // namespace tunora_web

int main() { return tunora_web::RunProgram(tunora_web::Menu, tunora_web::SavedRoot::kDrop); }
