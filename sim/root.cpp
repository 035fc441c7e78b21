// The simulator root: where the appliance's database and files live.
#include <stdlib.h>

#include <stdexcept>

#include "database.h"
#include "state_files.h"
#include "tunora_sim/admin.h"

namespace tunora_sim {

// The environment is read on each call, and a variable set to an empty string counts as unset.
std::string Root() {
  const char* root = getenv(kRootVariable);
  return root != nullptr && root[0] != '\0' ? root : kDefaultRoot;
}

void Initialize(const std::string& root) {
  if (root.empty()) throw std::runtime_error("the simulator root must not be empty");
  // Set before the database is opened, replacing any earlier value, so that Root() already gives
  // the new root.
  if (setenv(kRootVariable, root.c_str(), 1) != 0)
    throw std::runtime_error("cannot set " + std::string(kRootVariable));
  detail::Database db(true);
  detail::Transaction transaction(db);
  detail::CommitWithStateFiles(db, transaction);
}

}  // namespace tunora_sim
