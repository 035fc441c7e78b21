// Fault entries: an operation named here gives the stored result instead
// of doing its work (see BeginCall).
#include "database.h"
#include "state_files.h"
#include "tunora_sim/admin.h"

namespace tunora_sim {

using detail::Database;
using detail::Statement;
using detail::Transaction;

// An empty name is refused before the database is opened. Where the row clashes with a stored one
// on a unique key, it replaces that row instead of failing.
void SetFault(const std::string& operation, int result, int errorCode) {
  if (operation.empty()) throw std::runtime_error("a fault needs an operation name");
  // db is declared before transaction, so if a statement throws, the transaction is destroyed
  // while its connection still exists.
  Database db(true);
  Transaction transaction(db);
  Statement upsert(db, "INSERT OR REPLACE INTO faults(operation, result, error_code) VALUES(?, ?, ?)");
  upsert.Bind(1, operation).Bind(2, result).Bind(3, errorCode).Step();
  detail::CommitWithStateFiles(db, transaction);
}

// A name without a stored fault deletes no rows, which is no error, and the commit still runs.
void ClearFault(const std::string& operation) {
  Database db(true);
  Transaction transaction(db);
  Statement remove(db, "DELETE FROM faults WHERE operation = ?");
  remove.Bind(1, operation).Step();
  detail::CommitWithStateFiles(db, transaction);
}

void ClearFaults() {
  Database db(true);
  Transaction transaction(db);
  db.Exec("DELETE FROM faults");
  detail::CommitWithStateFiles(db, transaction);
}

std::vector<Fault> ListFaults() {
  Database db(true);
  Statement query(db, "SELECT operation, result, error_code FROM faults ORDER BY operation");
  std::vector<Fault> faults;
  while (query.Step())
    faults.push_back({query.Text(0), static_cast<int>(query.Int(1)), static_cast<int>(query.Int(2))});
  return faults;
}

}  // namespace tunora_sim
