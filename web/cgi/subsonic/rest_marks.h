// What the listening store holds for the songs, albums and artists an
// answer lists (starred, userRating, playCount, played), set on their
// elements. The store is opened on first use, once per call, and the
// marks of one answer are read in one read transaction.
#ifndef TUNORA_WEB_REST_MARKS_H
#define TUNORA_WEB_REST_MARKS_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "web/cgi/catalog/music_catalog.h"

#include "web/cgi/listening/listening_store.h"
#include "web/cgi/subsonic/rest_node.h"

namespace tunora_web {

class ListeningMarks {
 public:
  explicit ListeningMarks(std::string user) : user_(std::move(user)) {}

  // Sets the item's marks on node; an item without any gets none.
  void Mark(RestNode& node, ItemKind kind, const std::string& item);

  // The store for anything but marks (which ends their shared read).
  ListeningStore& store();
  const std::string& user() const { return user_; }

 private:
  ListeningStore& opened();

  std::string user_;
  std::optional<ListeningStore> store_;
  std::optional<ListeningStore::Reading> reading_;
};

// getAlbumList2's frequent and recent (by the plays of the albums' songs)
// and starred lists: the albums the user's libraries still hold.
std::vector<CatalogAlbum> ListenedAlbums(const std::string& user, const CatalogScope& scope,
                                         const std::string& type, uint32_t offset, uint32_t size,
                                         ListeningMarks& marks);

}  // namespace tunora_web

#endif
