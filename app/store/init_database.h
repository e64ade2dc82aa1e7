#pragma once

#include "app/store/app_database.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace kaliro::store {

// The application's database. Until initDatabase has stored one, after
// clearAppDatabase, and when creating it failed, a database whose every operation
// fails with "Database not available".
AppDatabase& appDatabase();

// Creates the application's database (the file opens at the first statement), stores
// it as appDatabase() and hands it to its owner as well (the start-up's instances).
// Never fails: a failure is logged and reported, the result is null and appDatabase()
// stays the unavailable one. While a database is stored, another is refused.
QFuture<std::shared_ptr<AppDatabase>> initDatabase();
// The same with another way of creating the database (tests).
QFuture<std::shared_ptr<AppDatabase>> initDatabase(const std::function<std::unique_ptr<AppDatabase>()>& create);
// The owner lets appDatabase() go (the end of a start-up's instances); the database
// lives on as long as its owner keeps it.
void clearAppDatabase();

// The file in the application support directory, the cache directory for SQLite's
// temporary files, and the migrations library's version steps and default rows.
OpenHooks applicationOpenHooks();

}  // namespace kaliro::store
