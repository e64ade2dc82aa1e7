// Registers a test value in the per-user Run key, checks it is seen, removes it again and
// checks it is gone. Exit code 0 when every step held.
#include "app/frame/platform/start_on_boot.h"

#include <cstdio>
#include <exception>

int wmain()
{
    try {
        auto facility = kaliro::frame::createPlatformStartOnBoot();
        facility->setUp({"Kaliro start-on-boot test", "C:\\Program Files\\Kaliro\\kaliro.exe", "kaliro"});
        facility->enable();
        const bool enabled = facility->isEnabled();
        facility->disable();
        const bool removed = !facility->isEnabled();
        std::printf("enabled: %d, removed: %d\n", enabled, removed);
        return enabled && removed ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "start-on-boot failed: %s\n", error.what());
        return 2;
    }
}
