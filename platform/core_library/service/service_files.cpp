/*
 * Locates the service's directory and handles the files in it through which the helper and other
 * processes learn of each other. Callers get the path from stateDirectory and pass it to the other
 * functions. The state file tells what a helper last wrote, while the lock tells whether one lives
 * now. A state can outlast its helper, so a reader who needs the present situation asks
 * helperAlive as well.
 */
#include "platform/core_library/service/service_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kaliro::devcore::service {

namespace {

std::string defaultStateDirectory()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/kaliro-core-service";
    return "/tmp/kaliro-core-service-" + std::to_string(getuid());
}

}  // namespace

std::optional<std::string> stateDirectory(std::string& error)
{
    const char* configured = std::getenv(kStateDirVariable);
    std::string directory = configured && *configured ? std::string(configured) : defaultStateDirectory();
    // A directory that already exists is no error yet; the check below decides whether it is used.
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the core service directory " + directory + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The default lives in a directory others may write to (/tmp): a directory put
    // there by someone else, or a link, would let them steer the service.
    struct stat info {};
    if (lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        error = "the core service directory " + directory + " is not a directory of this user";
        return std::nullopt;
    }
    return directory;
}

bool writeState(const std::string& directory, const ServiceState& state)
{
    const std::string target = directory + "/" + kStateFile;
    // The pid keeps two writing processes from sharing one temporary file.
    const std::string temporary = target + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out)
            return false;
        // The error goes last because it may span several lines; readState takes everything after
        // the second line as its text.
        out << state.phase << '\n' << state.pid << '\n' << state.error;
        // Flushing here lets a full disk show in the next check, before the old state is replaced.
        out.flush();
        if (!out)
            return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<ServiceState> readState(const std::string& directory)
{
    std::ifstream in(directory + "/" + kStateFile);
    if (!in)
        return std::nullopt;
    ServiceState state;
    std::string pidLine;
    if (!std::getline(in, state.phase) || !std::getline(in, pidLine))
        return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(pidLine.c_str(), &end, 10);
    // stopService signals this pid, and kill would take 0 or a negative number as a process group.
    if (end == pidLine.c_str() || *end != '\0' || pid <= 0)
        return std::nullopt;
    state.pid = static_cast<pid_t>(pid);
    std::ostringstream rest;
    rest << in.rdbuf();
    state.error = rest.str();
    return state;
}

bool helperAlive(const std::string& directory)
{
    const std::string path = directory + "/" + kLockFile;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is granted unless the helper holds its exclusive one.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing also drops the shared lock if the probe got it, so a starting helper is held up only
    // briefly.
    close(fd);
    return held;
}

}  // namespace kaliro::devcore::service
