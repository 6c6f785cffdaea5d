#pragma once
// Stored files that are there but cannot be read, made the ways a user's machine makes them, and
// what lies at a path, to compare before and after.
//
// Root reads every file, whatever its mode. So that another user's file is unreadable also when the
// tests run as root, the process that reads it (a forked child, or the program a test starts) gives
// up the powers to read past a file's mode first: DropFileReadPowers.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

// The owner of "another user's" files: nobody.
inline constexpr uid_t OtherUserId = 65534;

// Makes the file one that a process without the powers cannot read: another owner's with mode 0600
// when this runs as root, else the test's own with mode 0000.
inline bool MakeAnotherUsersFile(const std::filesystem::path& file) {
    if (::geteuid() != 0) return ::chmod(file.c_str(), 0000) == 0;
    return ::lchown(file.c_str(), OtherUserId, OtherUserId) == 0 && ::chmod(file.c_str(), 0600) == 0;
}

// Takes from this process, and from every program it starts, the powers to read or search past a
// file's mode. For a forked child (before an exec); a process without them has nothing to drop.
inline bool DropFileReadPowers() {
    const int powers[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
    if (::geteuid() == 0)
        for (const int power : powers)
            if (::prctl(PR_CAPBSET_DROP, power, 0, 0, 0) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int power : powers) {
        const uint32_t bit = 1u << (power % 32);
        data[power / 32].effective &= ~bit;
        data[power / 32].permitted &= ~bit;
        data[power / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The ways a stored file is there and cannot be read.
enum class Unreadable { AnotherUsersFile, Folder, DanglingLink, NamedPipe, LinkToEndlessDevice };

// One way a stored file is there and cannot be read; `make` puts it at a path whose folder exists
// (`bytes` is what another user's file holds) and says whether it could.
struct UnreadableForm {
    Unreadable kind;
    const char* label;
    std::function<bool(const std::filesystem::path& path, const std::string& bytes)> make;
};

inline std::vector<UnreadableForm> UnreadableForms() {
    namespace fs = std::filesystem;
    return {
        {Unreadable::AnotherUsersFile, "another user's file, mode 0600",
         [](const fs::path& p, const std::string& bytes) {
             std::ofstream(p, std::ios::binary) << bytes;
             return MakeAnotherUsersFile(p);
         }},
        {Unreadable::Folder, "a folder",
         [](const fs::path& p, const std::string&) {
             std::error_code ec;
             return fs::create_directory(p, ec);
         }},
        {Unreadable::DanglingLink, "a dangling link",
         [](const fs::path& p, const std::string&) {
             std::error_code ec;
             fs::create_symlink(p.parent_path() / "gone", p, ec);
             return !ec;
         }},
        {Unreadable::NamedPipe, "a named pipe",
         [](const fs::path& p, const std::string&) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {Unreadable::LinkToEndlessDevice, "a link to a device that never ends",
         [](const fs::path& p, const std::string&) {
             std::error_code ec;
             fs::create_symlink("/dev/zero", p, ec);
             return !ec;
         }},
    };
}

// The form of that kind; a kind the list lacks is an error, never a row silently left out.
inline UnreadableForm UnreadableFormOf(Unreadable kind) {
    for (UnreadableForm& form : UnreadableForms())
        if (form.kind == kind) return form;
    throw std::out_of_range("no unreadable form of kind " + std::to_string(static_cast<int>(kind)));
}

// What lies at a path: its kind, a link's target, owner, mode and a regular file's bytes (never
// opening anything else, so a pipe does not hold the test).
inline std::string DescribeEntry(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "nothing";
    std::string kind = S_ISREG(info.st_mode)    ? "file"
                       : S_ISDIR(info.st_mode)  ? "folder"
                       : S_ISLNK(info.st_mode)  ? "link to " + std::filesystem::read_symlink(path).string()
                       : S_ISFIFO(info.st_mode) ? "pipe"
                                                : "other";
    kind += " owner " + std::to_string(info.st_uid) + " mode " + std::to_string(info.st_mode & 07777);
    if (S_ISREG(info.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        kind += " bytes " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return kind;
}

}  // namespace test_support
