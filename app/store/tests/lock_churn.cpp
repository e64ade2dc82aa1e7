// Writes a store file continuously from a process of its own, as the core does while
// it refreshes subscriptions: short write transactions one after the other, each lock
// released and at once taken again.
//
//   store_lock_churn FILE MAX_TRANSACTIONS MAX_MILLISECONDS
//
// Prints "ready" once it has written, "done N" (the transactions it committed) at the end.

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const long maxTransactions = std::atol(argv[2]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[3]));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    sqlite3_busy_timeout(db, 1000);
    long committed = 0;
    for (long attempt = 0; attempt < maxTransactions && std::chrono::steady_clock::now() < deadline; ++attempt) {
        // The application never writes dns_records: the rows cannot meet the store's.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO dns_records (dns_record) VALUES (x'00'); COMMIT;", nullptr, nullptr,
                         nullptr)
            == SQLITE_OK) {
            if (++committed == 1) {
                std::puts("ready");
                std::fflush(stdout);
            }
        } else {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close_v2(db);
    std::printf("done %ld\n", committed);
    return committed > 0 ? 0 : 1;
}
