#pragma once
// What a folder holds, to compare before and after: every entry under it by its relative path, a
// regular file with its bytes, a link with its target, anything else by its kind.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace test_support {

inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    // A file that goes while it is listed (a process still writing) makes a difference, not an error.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().lexically_relative(root).string();
        std::error_code kind;
        if (entry.is_symlink(kind)) {
            entries[name] = "link to " + fs::read_symlink(entry.path(), kind).string();
        } else if (entry.is_regular_file(kind)) {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        } else {
            entries[name] = entry.is_directory(kind) ? "folder" : "other";
        }
    }
    return entries;
}

}  // namespace test_support
