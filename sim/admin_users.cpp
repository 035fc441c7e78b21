// Accounts of the simulated appliance.
#include "catalog_index.h"
#include "database.h"
#include "files.h"
#include "password.h"
#include "state_files.h"
#include "users_table.h"

namespace tunora_sim {

using detail::Database;
using detail::Statement;
using detail::Transaction;

namespace {

constexpr uid_t kFirstUid = 1001;

// The name becomes one folder under Root()/users, so a '/', "." or ".." would lead out of its own
// place there.
void CheckName(const std::string& name) {
  bool control = false;
  // Read as unsigned, bytes from 0x80 up, as in UTF-8 names, pass; as negative chars they would
  // count as control characters.
  for (unsigned char c : name) control |= c < 0x20 || c == 0x7F;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || control)
    throw std::runtime_error("bad user name '" + name + "'");
}

// Fills the default folders in and creates them.
UserSpec WithFolders(UserSpec spec) {
  std::string home = Root() + "/users/" + spec.name;
  // Only a folder left empty gets a default and is created on disk; a path the caller gives is
  // stored as it is.
  if (spec.preferenceFolder.empty()) {
    spec.preferenceFolder = home + "/preference";
    detail::MakeFolders(spec.preferenceFolder);
  }
  if (spec.personalLibraryFolder.empty()) {
    spec.personalLibraryFolder = home + "/library";
    detail::MakeFolders(spec.personalLibraryFolder);
  }
  return spec;
}

// One more than the highest uid from kFirstUid up: 500, 1001 and 1005 give 1006, so gaps are not
// filled. MAX over no rows still yields one row, holding NULL, and the first account then gets
// 1001.
uid_t NextUid(const Database& db) {
  Statement query(db, "SELECT MAX(uid) FROM users WHERE uid >= ?");
  query.Bind(1, static_cast<int64_t>(kFirstUid));
  query.Step();
  return query.IsNull(0) ? kFirstUid : static_cast<uid_t>(query.Int(0) + 1);
}

// Binds seven parameters in a row, from first on: 4 to 10 for the insert, 2 to 8 for the update.
// The column order in both SQL texts must match the order here.
void BindFlags(Statement& statement, const UserSpec& spec, int first) {
  statement.Bind(first, spec.expired)
      .Bind(first + 1, spec.appPrivilege)
      .Bind(first + 2, spec.administrator)
      .Bind(first + 3, spec.musicPermission)
      .Bind(first + 4, spec.personalLibrary)
      .Bind(first + 5, spec.preferenceFolder)
      .Bind(first + 6, spec.personalLibraryFolder);
}

}  // namespace

uid_t AddUser(const UserSpec& given) {
  CheckName(given.name);
  // GetUserIdFromName answers (uid_t)-1 for a name without an account, so no account may own that
  // number.
  if (given.uid && *given.uid == static_cast<uid_t>(-1)) throw std::runtime_error("user id -1 is reserved");
  Database db(true);
  Transaction transaction(db);
  if (detail::LoadUser(db, given.name)) throw std::runtime_error("user '" + given.name + "' already exists");
  uid_t uid = given.uid ? *given.uid : NextUid(db);
  if (detail::LoadUserById(db, uid)) throw std::runtime_error("user id " + std::to_string(uid) + " is taken");
  UserSpec spec = WithFolders(given);
  Statement insert(
      db,
      "INSERT INTO users(name, uid, hash, expired, app_privilege, administrator, music_permission, "
      "personal_library, preference_folder, library_folder) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, spec.name).Bind(2, static_cast<int64_t>(uid));
  // An empty password is stored as an empty hash, not as the hash of an empty text.
  insert.Bind(3, spec.password.empty() ? std::string() : detail::HashPassword(spec.password));
  BindFlags(insert, spec, 4);
  insert.Step();
  detail::CommitWithStateFiles(db, transaction);
  return uid;
}

// Replaces the flags and folders of the account as a whole: a folder left empty goes back to its
// default, not to the stored path. Only an empty password and an absent uid keep what is stored.
// The name finds the row and cannot be changed here.
void UpdateUser(const UserSpec& given) {
  Database db(true);
  Transaction transaction(db);
  std::optional<detail::UserRow> current = detail::LoadUser(db, given.name);
  if (!current) throw std::runtime_error("no user '" + given.name + "'");
  UserSpec spec = WithFolders(given);
  std::string hash = spec.password.empty() ? current->hash : detail::HashPassword(spec.password);
  Statement update(db,
                   "UPDATE users SET hash = ?, expired = ?, app_privilege = ?, administrator = ?, "
                   "music_permission = ?, personal_library = ?, preference_folder = ?, library_folder = ? "
                   "WHERE name = ?");
  update.Bind(1, hash);
  BindFlags(update, spec, 2);
  update.Bind(9, spec.name).Step();
  // An unchanged uid must skip this block, since LoadUserById would find the account itself and
  // refuse the number as taken.
  if (spec.uid && *spec.uid != current->info.uid) {
    if (*spec.uid == static_cast<uid_t>(-1) || detail::LoadUserById(db, *spec.uid))
      throw std::runtime_error("user id " + std::to_string(*spec.uid) + " cannot be used");
    Statement renumber(db, "UPDATE users SET uid = ? WHERE name = ?");
    renumber.Bind(1, static_cast<int64_t>(*spec.uid)).Bind(2, spec.name).Step();
  }
  detail::CommitWithStateFiles(db, transaction);
}

// The account goes with its personal songs and playlists; files stay.
void RemoveUser(const std::string& name) {
  Database db(true);
  Transaction transaction(db);
  if (!detail::LoadUser(db, name)) throw std::runtime_error("no user '" + name + "'");
  // A personal library goes by its owner's name, while the shared one has the empty name. The
  // account check above therefore also keeps an empty name from reaching the shared songs, as
  // AddUser accepts no such account.
  detail::UnindexLibrary(db, name);
  for (const char* sql : {"DELETE FROM users WHERE name = ?", "DELETE FROM songs WHERE library = ?",
                          "DELETE FROM playlists WHERE kind = 'personal' AND owner = ?"}) {
    Statement remove(db, sql);
    remove.Bind(1, name).Step();
  }
  detail::CommitWithStateFiles(db, transaction);
}

// Hands out only the info part of the row; the password hash beside it stays behind.
std::optional<UserInfo> FindUser(const std::string& name) {
  Database db(true);
  std::optional<detail::UserRow> row = detail::LoadUser(db, name);
  if (!row) return std::nullopt;
  return row->info;
}

std::vector<UserInfo> ListUsers() {
  Database db(true);
  Statement query(db, "SELECT name FROM users ORDER BY uid");
  // The names are gathered first and each account is then loaded by its own query, so the result
  // keeps the uid order.
  std::vector<std::string> names;
  while (query.Step()) names.push_back(query.Text(0));
  std::vector<UserInfo> users;
  for (const std::string& name : names) users.push_back(detail::LoadUser(db, name)->info);
  return users;
}

}  // namespace tunora_sim
