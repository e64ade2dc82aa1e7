#pragma once

#include "app/store/app_database.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace kaliro::store {

// The application's database. Until initDatabase has stored one, and when creating
// it failed, a database whose every operation fails with "Database not available".
AppDatabase& appDatabase();

// Creates the application's database (the file opens at the first statement).
// Never fails: a failure is logged and reported, and appDatabase() stays the
// unavailable one. Only the first successful call stores a database.
QFuture<void> initDatabase();
// The same with another way of creating the database (tests).
QFuture<void> initDatabase(const std::function<std::unique_ptr<AppDatabase>()>& create);

// The file in the application support directory, the cache directory for SQLite's
// temporary files, and the migrations library's version steps and default rows.
OpenHooks applicationOpenHooks();

}  // namespace kaliro::store
