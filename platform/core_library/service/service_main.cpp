// zuel_service: the development core's privileged service. Started by StartService,
// it loads the core library, starts the core from the configuration file as an
// in-process Start would, and keeps it running until it is told to stop (SIGTERM,
// sent by StopService) or the core ends by itself. Its state goes to the state
// directory, where any later process reads it.

#include "platform/core_abi/core_library_abi.h"
#include "platform/core_library/service/service_files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace kaliro::devcore::service;

namespace {

FreeStringFunction g_freeString = nullptr;

// The core's exit callback, called on one of the core's threads: the message is
// printed to the log and the main thread is woken through the signal it waits for.
void onCoreExit(char* message)
{
    std::fprintf(stderr, "core exited: %s\n", message ? message : "");
    if (message && g_freeString)
        g_freeString(message);
    kill(getpid(), SIGUSR1);
}

std::string takeText(char* text)
{
    if (!text)
        return "the core library returned no text";
    std::string copy(text);
    g_freeString(text);
    return copy;
}

struct Arguments {
    std::string library;
    std::string stateDir;
    std::string config;
};

bool parseArguments(int argc, char** argv, Arguments& out)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--library")
            out.library = argv[i + 1];
        else if (key == "--state-dir")
            out.stateDir = argv[i + 1];
        else if (key == "--config")
            out.config = argv[i + 1];
        else
            return false;
    }
    return !out.library.empty() && !out.stateDir.empty() && !out.config.empty();
}

// A status poll holds a shared lock for an instant; only a lock that stays taken
// means another helper runs.
bool takeLock(const std::string& directory)
{
    const std::string path = directory + "/" + kLockFile;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;  // kept open, and so locked, until the process ends
        if (errno != EWOULDBLOCK)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
    return false;
}

[[noreturn]] void finish(const std::string& directory, const std::string& phase, const std::string& error, int code)
{
    if (!error.empty())
        std::fprintf(stderr, "%s\n", error.c_str());
    writeState(directory, {phase, getpid(), error});
    std::fflush(stderr);
    // _exit: the core's threads may still unwind; static destructors must not run under them.
    _exit(code);
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!parseArguments(argc, argv, args)) {
        std::fprintf(stderr, "usage: %s --library PATH --state-dir DIR --config FILE\n", argv[0]);
        return 2;
    }
    if (!takeLock(args.stateDir)) {
        std::fprintf(stderr, "another core service runs in %s\n", args.stateDir.c_str());
        return 3;
    }

    // Every thread the core starts inherits this mask, so the signals reach sigwait below.
    sigset_t waited;
    sigemptyset(&waited);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaddset(&waited, s);
    pthread_sigmask(SIG_BLOCK, &waited, nullptr);

    writeState(args.stateDir, {"starting", getpid(), {}});

    std::ifstream file(args.config, std::ios::binary);
    if (!file)
        finish(args.stateDir, "failed", "cannot read the configuration file " + args.config, 1);
    const std::string config((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    void* library = dlopen(args.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        finish(args.stateDir, "failed", std::string("cannot load the core library: ") + dlerror(), 1);
    g_freeString = reinterpret_cast<FreeStringFunction>(dlsym(library, "FreeString"));
    auto start = reinterpret_cast<StartFunction>(dlsym(library, "Start"));
    auto stop = reinterpret_cast<StopFunction>(dlsym(library, "Stop"));
    if (!g_freeString || !start || !stop)
        finish(args.stateDir, "failed", "the core library lacks FreeString, Start or Stop", 1);

    std::string buffer = config;  // the core copies what it keeps
    const std::string startError = takeText(start(buffer.data(), static_cast<int32_t>(buffer.size()), &onCoreExit));
    if (!startError.empty())
        finish(args.stateDir, "failed", startError, 1);
    writeState(args.stateDir, {"running", getpid(), {}});
    std::fprintf(stderr, "core service running (pid %d)\n", static_cast<int>(getpid()));
    std::fflush(stderr);

    int received = 0;
    while (sigwait(&waited, &received) != 0) {
    }
    if (received == SIGUSR1)
        finish(args.stateDir, "stopped", {}, 0);

    writeState(args.stateDir, {"stopping", getpid(), {}});
    const std::string stopError = takeText(stop());
    if (!stopError.empty())
        finish(args.stateDir, "failed", stopError, 1);
    finish(args.stateDir, "stopped", {}, 0);
}
