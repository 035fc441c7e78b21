#include "web/cgi/catalog/catalog_items.h"

#include "tunora_iphone.h"

namespace tunora_web {

std::string MediaIdOf(const std::string& owner, uint32_t id) {
  return (owner.empty() ? "" : SZ_PERSONAL_LIBRARY_PREFIX) + std::to_string(id);
}

std::string CoverAddressOf(const std::string& owner, uint32_t id) {
  return "getcover.cgi/ebdart/" + std::to_string(id) + ".jpg" + (owner.empty() ? "" : "?library=personal");
}

Json::Value SongItem(const CatalogSong& song) {
  Json::Value json;
  json["kind"] = "song";
  json["id"] = MediaIdOf(song.owner, song.id);
  json["title"] = song.title;
  json["artist"] = song.artist;
  json["album"] = song.album;
  json["duration"] = song.duration;
  // The album screen heads each disc of an album with more than one.
  if (song.disc != 0) json["disc"] = song.disc;
  if (song.discTotal != 0) json["discs"] = song.discTotal;
  json["cover"] = CoverAddressOf(song.owner, song.id);
  return json;
}

Json::Value GroupItem(const std::string& label, const std::string& value, uint32_t count) {
  Json::Value json;
  json["kind"] = "group";
  json["label"] = label;
  json["value"] = value;
  json["count"] = count;
  return json;
}

Json::Value CoveredGroupItem(const std::string& label, const SongGroup& group) {
  Json::Value json = GroupItem(label, group.value, group.count);
  json["cover"] =
      group.coverId != 0 ? Json::Value(CoverAddressOf(group.coverOwner, group.coverId)) : Json::Value();
  return json;
}

std::string AlbumValue(const CatalogAlbum& album) { return album.name + kAlbumArtistMark + album.artist; }

Json::Value AlbumGroupItem(const CatalogAlbum& album) {
  SongGroup group;
  group.value = AlbumValue(album);
  group.count = album.songs;
  group.coverOwner = album.coverOwner;
  group.coverId = album.coverId;
  Json::Value item = CoveredGroupItem(album.name.empty() ? "Unknown album" : album.name, group);
  item["artist"] = album.artist;
  return item;
}

}  // namespace tunora_web
