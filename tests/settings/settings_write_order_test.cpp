// The settings writers' file operations as the disk sees them: a new file's bytes are flushed
// before its name points at them and its folder after, so that a power loss leaves under the name
// the whole old file or the whole new one, never a name without its bytes. The system's own calls
// are noted on their way to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "settings/typed_settings.h"
#include "settings_test_support.h"

namespace {

namespace fs = std::filesystem;

// The calls noted while a test listens, each as "what name": names inside the listened folder as
// their file names (a temporary one without its process and number), the folder itself as "folder".
struct NotedCalls {
    std::mutex mutex;
    fs::path folder;
    std::vector<std::string> calls;
};

NotedCalls& Noted() {
    static NotedCalls* noted = new NotedCalls;
    return *noted;
}

// What `path` is called in the notes; empty for a path outside the listened folder.
std::string nameInNotes(const fs::path& path, const fs::path& folder) {
    if (path == folder) return "folder";
    const fs::path relative = path.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") return {};
    static const std::regex temporary(R"(\.tmp-\d+-\d+$)");
    return std::regex_replace(relative.string(), temporary, ".tmp");
}

std::string pathOfDescriptor(int fd) {
    std::string target(4096, '\0');
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target.data(), target.size());
    return length > 0 ? target.substr(0, static_cast<size_t>(length)) : std::string();
}

void note(const std::string& what, const fs::path& path) {
    std::lock_guard lock(Noted().mutex);
    if (Noted().folder.empty()) return;
    const std::string name = nameInNotes(path, Noted().folder);
    if (!name.empty()) Noted().calls.push_back(what + " " + name);
}

// The folder a descriptor-relative path is in.
fs::path inFolder(int folder, const char* name) {
    return fs::path(folder == AT_FDCWD ? fs::current_path().string() : pathOfDescriptor(folder)) / name;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static const auto system = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2) note("write", pathOfDescriptor(fd));
    return system(fd, bytes, count);
}

extern "C" int fsync(int fd) {
    static const auto system = real<int (*)(int)>("fsync");
    const int result = system(fd);
    note("sync", pathOfDescriptor(fd));
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    static const auto system = real<int (*)(int, const char*, int, const char*)>("renameat");
    const fs::path source = inFolder(fromFolder, from);
    const int result = system(fromFolder, from, toFolder, to);
    note("rename", source);
    note("named", inFolder(toFolder, to));
    return result;
}

namespace {

class SettingsWriteOrder : public SettingsFolderTest {
protected:
    void listen() {
        std::lock_guard lock(Noted().mutex);
        Noted().folder = fs::canonical(root_);
        Noted().calls.clear();
    }
    std::vector<std::string> heard() {
        std::lock_guard lock(Noted().mutex);
        Noted().folder.clear();
        return Noted().calls;
    }
    void TearDown() override {
        heard();
        SettingsFolderTest::TearDown();
    }
};

std::string listed(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls) text += call + "\n";
    return text;
}

// The settings file and a long text, new and replaced: each time the bytes are written and flushed
// in the temporary file, then named, then the folder holding the name is flushed.
TEST_F(SettingsWriteOrder, BytesAreFlushedBeforeTheirNameAndTheFolderAfter) {
    rg_KorvanePeiZhiLei settings;
    settings.Load(wide("软件配置.ini"));
    settings.CurrentSection = u"开始创作";
    for (const char16_t* value : {u"新的", u"改过的"}) {
        settings.SetText(u"组合框创作要求.内容", value);
        listen();
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(listed(heard()),
                  "write .软件配置.ini.tmp\n"
                  "sync .软件配置.ini.tmp\n"
                  "rename .软件配置.ini.tmp\n"
                  "named 软件配置.ini\n"
                  "sync folder\n");

        listen();
        ASSERT_TRUE(settings.SetLongText(u"参考文档", value));
        EXPECT_EQ(listed(heard()),
                  "write ini/.[开始创作]参考文档.tmp\n"
                  "sync ini/.[开始创作]参考文档.tmp\n"
                  "rename ini/.[开始创作]参考文档.tmp\n"
                  "named ini/[开始创作]参考文档\n"
                  "sync ini\n");
    }
}

}  // namespace
