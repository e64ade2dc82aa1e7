#include "platform/core_library/service/service_state.h"

#include "platform/core_library/service/service_files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kaliro::devcore::service {

namespace {

// Sanitized builds start the core's gRPC server noticeably slower.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStopTimeout = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr const char* kHelperName = "zuel_service";

// The library this code is linked into; the helper lives beside it and loads it.
std::string libraryPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&startService), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

// Collects the helper if it is this process's child; a helper started by an earlier
// process is not, and waitpid then just reports ECHILD.
void reap(pid_t pid, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (true) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// posix_spawn, never fork(): the calling process runs gRPC threads. The helper gets
// a session of its own (it outlives this process), no inherited descriptors, and
// its output goes to the log file in the state directory.
std::string spawnHelper(const std::string& helper, const std::vector<std::string>& args,
                        const std::string& logPath, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGPIPE})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(helper.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const int rc = posix_spawn(&pid, helper.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return "cannot start the core service " + helper + ": " + std::strerror(rc);
    return {};
}

}  // namespace

std::string startService(const std::string& configPath)
{
    std::string error;
    const auto directory = stateDirectory(error);
    if (!directory)
        return error;
    if (configPath.empty())
        return "the configuration path is empty";
    if (helperAlive(*directory))
        return "the core service is already running";

    const std::string library = libraryPath();
    if (library.empty())
        return "cannot locate the core library";
    const std::string helper = (std::filesystem::path(library).parent_path() / kHelperName).string();
    if (access(helper.c_str(), X_OK) != 0)
        return "the core service program " + helper + " is missing";
    std::error_code ec;
    const std::string config = std::filesystem::absolute(configPath, ec).string();
    if (ec)
        return "invalid configuration path " + configPath + ": " + ec.message();

    const std::string logPath = *directory + "/" + kLogFile;
    pid_t child = 0;
    error = spawnHelper(helper, {"--library", library, "--state-dir", *directory, "--config", config}, logPath, child);
    if (!error.empty())
        return error;

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Only the state of the helper started here counts: another process may have
        // started one at the same time, and ours then gives up.
        if (auto state = readState(*directory); state && state->pid == child) {
            if (state->phase == "running")
                return {};
            if (state->phase == "failed") {
                reap(child, std::chrono::seconds(5));
                return state->error;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child)
            return "the core service ended before the core started (see " + logPath + ")";
        std::this_thread::sleep_for(kPollInterval);
    }
    kill(child, SIGKILL);
    reap(child, std::chrono::seconds(5));
    return "the core service did not start within " + std::to_string(kStartTimeout.count()) + " seconds";
}

std::string stopService()
{
    std::string error;
    const auto directory = stateDirectory(error);
    if (!directory)
        return error;
    if (!helperAlive(*directory))
        return {};
    const auto state = readState(*directory);
    if (!state)
        return "the core service state cannot be read";
    if (kill(state->pid, SIGTERM) != 0 && errno != ESRCH)
        return "cannot stop the core service: " + std::string(std::strerror(errno));

    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!helperAlive(*directory)) {
            reap(state->pid, std::chrono::seconds(1));
            if (auto last = readState(*directory); last && last->pid == state->pid && last->phase == "failed")
                return last->error;
            return {};
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return "the core service did not stop within " + std::to_string(kStopTimeout.count()) + " seconds";
}

std::string serviceRunState()
{
    std::string error;
    const auto directory = stateDirectory(error);
    // Without a usable directory no service can have been started; StartService
    // reports why.
    if (!directory || !helperAlive(*directory))
        return "stopped";
    const auto state = readState(*directory);
    // The helper takes its lock before it writes its first state.
    if (!state)
        return "starting";
    if (state->phase == "starting" || state->phase == "running" || state->phase == "stopping")
        return state->phase;
    return "stopped";
}

}  // namespace kaliro::devcore::service
