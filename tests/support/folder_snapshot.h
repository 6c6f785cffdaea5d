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
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        } else {
            entries[name] = entry.is_directory() ? "folder" : "other";
        }
    }
    return entries;
}

}  // namespace test_support
