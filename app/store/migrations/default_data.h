#pragma once

struct sqlite3;

namespace kaliro::store {

// Writes the built-in rows that every opening ensures (the default node group,
// the built-in domain, IP and application sets and the proxy selector), in their
// fixed order, each with its insert mode, one statement at a time and outside any
// transaction. Throws StoreError at the first failure, the rows before it staying
// written; the caller retries the whole call, which writes the same final state.
// Needs the application support directory (the geo file paths). Rewriting a set
// updates its row in place, so its member rows stay whatever the foreign keys.
void insertDefaultData(sqlite3* db);

}  // namespace kaliro::store
