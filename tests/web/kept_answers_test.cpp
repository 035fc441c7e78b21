// The sync calls' kept answers: each has an ETag and a 304 for it, and the
// next answer after a change to the catalogue, a star or a rating shows
// the change, its old ETag no longer matched.
#include <gtest/gtest.h>

#include "tunora_sim/admin.h"
#include "web_appliance.h"

namespace tunora_test {
namespace {

class KeptAnswers : public WebTest {
 protected:
  struct Seen {
    std::string query, etag, body;
  };

  static CgiAnswer Call(const std::string& query, const std::string& ifNoneMatch = "",
                        const std::string& user = "bob") {
    size_t question = query.find('?');
    std::map<std::string, std::string> variables;
    if (!ifNoneMatch.empty()) variables["HTTP_IF_NONE_MATCH"] = ifNoneMatch;
    return Rest(user, query.substr(0, question), query.substr(question + 1), variables);
  }

  // Each call answered whole with an ETag, then 304 to it.
  static std::vector<Seen> SeeAll(const std::vector<std::string>& queries) {
    std::vector<Seen> seen;
    for (const std::string& query : queries) {
      CgiAnswer answer = Call(query);
      EXPECT_EQ(answer.status, 200) << query;
      EXPECT_NE(answer.body.find("\"ok\""), std::string::npos) << query << ": " << answer.body;
      std::string etag = answer.Header("ETag");
      EXPECT_FALSE(etag.empty()) << query;
      CgiAnswer again = Call(query, "W/" + etag);
      EXPECT_EQ(again.status, 304) << query;
      EXPECT_EQ(again.body, "") << query;
      seen.push_back({query, etag, answer.body});
    }
    return seen;
  }

  // After a change: a whole new answer, holding shown, for the old ETag.
  static void ExpectChanged(const std::vector<Seen>& before, const std::string& shown) {
    for (const Seen& old : before) {
      CgiAnswer answer = Call(old.query, old.etag);
      EXPECT_EQ(answer.status, 200) << old.query;
      EXPECT_NE(answer.Header("ETag"), old.etag) << old.query;
      EXPECT_NE(answer.body, old.body) << old.query;
      EXPECT_NE(answer.body.find(shown), std::string::npos) << old.query << ": " << answer.body;
    }
  }
};

const std::vector<std::string> kSyncCalls = {
    "getArtists?f=json",
    "getIndexes?f=json",
    "getAlbumList2?f=json&type=alphabeticalByName&size=500",
    "getAlbumList2?type=newest",
    "getAlbumList2?f=jsonp&callback=cb&type=alphabeticalByArtist",
};

TEST_F(KeptAnswers, ACatalogueChangeIsInTheNextAnswer) {
  std::vector<Seen> before = SeeAll(kSyncCalls);
  tunora_sim::SongSpec song;
  song.path = root_ + "/music/shared/kept-answers.mp3";
  song.title = "Fresh";
  song.artist = "Zed Fresh";
  song.album = "Fresh Album";
  tunora_sim::AddSong(song);
  ExpectChanged(before, "Zed Fresh");
}

TEST_F(KeptAnswers, AStarAndARatingAreInTheNextAnswer) {
  std::vector<Seen> artists = SeeAll({"getArtists?f=json"});
  Json::Value index = ParseJson(artists[0].body)["subsonic-response"]["artists"]["index"];
  ASSERT_FALSE(index.empty());
  std::string artist = index[0]["artist"][0]["id"].asString();
  ASSERT_EQ(Call("star?f=json&artistId=" + artist).status, 200);
  ExpectChanged(artists, "\"starred\"");

  std::vector<Seen> albums = SeeAll({"getAlbumList2?f=json&type=alphabeticalByName&size=500"});
  Json::Value list = ParseJson(albums[0].body)["subsonic-response"]["albumList2"]["album"];
  ASSERT_FALSE(list.empty());
  std::string album = list[0]["id"].asString();
  ASSERT_EQ(Call("setRating?f=json&rating=4&id=" + album).status, 200);
  ExpectChanged(albums, "\"userRating\":4");
}

TEST_F(KeptAnswers, NotSharedAcrossUsersFormatsOrRandomLists) {
  std::vector<Seen> bobs = SeeAll({"getArtists?f=json"});
  EXPECT_EQ(Call(bobs[0].query, bobs[0].etag, "alice").status, 200);
  EXPECT_EQ(Call("getArtists?f=xml", bobs[0].etag).status, 200);
  CgiAnswer random = Call("getAlbumList2?f=json&type=random", "*");
  EXPECT_EQ(random.status, 200);
  EXPECT_EQ(random.Header("ETag"), "");
}

}  // namespace
}  // namespace tunora_test
