/*
 * Lists running processes on Linux by reading /proc. EnumerateProcessIds gives the numeric entries
 * of /proc sorted ascending, and ListProcessPaths pairs each one with its executable path,
 * skipping processes whose path cannot be read. IsDebuggerPresent reads the tracer field of the
 * process's own status file.
 */
#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/system_helpers.h"
#include "util/file_basics.h"

namespace {

// The first 2048 processes, as the program always read them.
constexpr int MaxProcesses = 2048;

}  // namespace

bool EnumerateProcessIds(IntArray& ids) {
    ids.clear();
    DIR* dir = ::opendir("/proc");
    if (!dir) return false;
    std::vector<int32_t> found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only all-digit names are process directories. Entries such as "self" or "cpuinfo" are
        // skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        found.push_back(static_cast<int32_t>(std::stol(name)));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    // Sorting first means the 2048 lowest ids are the ones kept.
    if (found.size() > MaxProcesses) found.resize(MaxProcesses);
    for (int32_t id : found) ids.push_back(id);
    return true;
}

WideText GetProcessImagePath(int processId) {
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    char buffer[4096];
    // One byte is left free, and readlink does not append a terminator, so the string is built
    // from the returned length. An unreadable link, for example one belonging to another user's
    // process, gives an empty text.
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return FromFsPath(std::filesystem::path(std::string(buffer, static_cast<size_t>(length))));
}

int ListProcessPaths(TextArray& paths, IntArray* ids) {
    IntArray all;
    EnumerateProcessIds(all);
    paths.clear();
    if (ids) ids->clear();
    for (int32_t id : all) {
        WideText path = GetProcessImagePath(id);
        // Entries whose path could not be read are skipped in both lists, so paths[i] always
        // belongs to (*ids)[i].
        if (path.empty()) continue;
        paths.push_back(std::move(path));
        if (ids) ids->push_back(id);
    }
    return static_cast<int>(paths.size());
}

bool IsDebuggerPresent() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
    return false;
}
