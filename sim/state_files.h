// Small files the stand-in keeps in step with its database, as an appliance
// keeps its account files: the rights of every account and the faults set.
// The calls the library makes under its session lock (privilege and
// administrator checks, and the fault lookup every operation makes) read
// them instead of opening the database, which costs a process the better
// part of a millisecond the first time and would stretch that lock.
//
// The admin side rewrites both files (a new file renamed over the old one)
// inside the write transaction of every change to accounts or faults, so
// they follow the database in commit order. A file is believed only when
// the root's owner alone could have written it (ReadOwnFile). Rights
// missing there (a root made by an older stand-in) are read from the
// database as before; faults only ever come from their file, so nothing
// but SetFault arms one, and a root served without it has none.
#ifndef TUNORA_SIM_STATE_FILES_H
#define TUNORA_SIM_STATE_FILES_H

#include <optional>
#include <string>

#include "database.h"
#include "tunora_sim/admin.h"

namespace tunora_sim::detail {

struct Rights {
  bool appPrivilege = false;
  bool administrator = false;
};

enum class Answer { kFound, kAbsent, kNoFile };

// Rewrites both files from the database's current state (in the caller's
// transaction).
void WriteStateFiles(const Database& db);

// Commits the transaction of a change to accounts or faults with both files
// rewritten first; when the commit fails, the files are made again from
// what the database kept.
void CommitWithStateFiles(Database& db, Transaction& transaction);

Answer LookUpRights(const std::string& userName, Rights& rights);
Answer LookUpFault(const std::string& operation, Fault& fault);

}  // namespace tunora_sim::detail

#endif
