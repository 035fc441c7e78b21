// The items of the phone's lists as browse.cgi and search.cgi answer them:
// songs (with the id queue.cgi takes and the cover address) and groups.
#ifndef TUNORA_WEB_CATALOG_ITEMS_H
#define TUNORA_WEB_CATALOG_ITEMS_H

#include <json/value.h>

#include <string>

#include "tunora_sim/admin.h"

namespace tunora_web {

// {"kind":"song","id","title","artist","album","duration","cover"}
Json::Value SongItem(const tunora_sim::ListedSong& song);

// {"kind":"group","label","value","count"}
Json::Value GroupItem(const std::string& label, const std::string& value, uint32_t count);

// The same with "cover": the cover of the group's song that stands for it.
Json::Value CoveredGroupItem(const std::string& label, const tunora_sim::SongGroup& group);

}  // namespace tunora_web

#endif
