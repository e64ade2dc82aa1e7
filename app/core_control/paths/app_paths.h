#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace kaliro::core_control {

// File and directory names under the application's own directories. None of them
// checks that a file exists.

// Under the support directory kept for the process (appSupportDirectory()).
QString geoipFilePath();     // geoip.dat
QString databaseFilePath();  // zuel_database.sqlite, also handed to the core as its database

// Under the platform's support directory, asked for afresh on each call.
QString configFilePath();       // config: the stored core configuration
QString tunnelLogsDirectory();  // tunnel_logs, created with missing parents when absent
QString debugLogsDirectory();   // debug_logs, created with missing parents when absent

// "<version>-<local date and time>.txt" with every ":" replaced by "_", e.g.
// 1.4.2-2024-05-06 07_08_09.123456.txt; the microseconds are left out when zero.
QString coreLogFileName();
QString coreLogFileNameAt(const QString& version, std::chrono::system_clock::time_point time);

}  // namespace kaliro::core_control
