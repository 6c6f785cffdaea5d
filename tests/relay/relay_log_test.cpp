// The connection's log (and the end guard's line in it) goes where every write of the workbench
// goes: into the data folder it holds, wherever that folder is now, never into one made at its path.
#include "relay/relay_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "util/folder_lock.h"
#include "util/text_codec.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below `folder`.
std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code missing;
    for (auto entry = fs::recursive_directory_iterator(folder, missing); !missing && entry != fs::end(entry);
         entry.increment(missing))
        if (entry->is_regular_file()) files.push_back(entry->path());
    return files;
}

class RelayLogPlace : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorella_relay_log_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        data_ = root_ / "data";
        fs::create_directories(data_);
        ::setenv("QUORELLA_DATA_DIR", (data_.string() + "/").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QUORELLA_DATA_DIR");
        fs::remove_all(root_);
    }
    fs::path root_;
    fs::path data_;
};

// A data folder the workbench holds and that was moved away while it ran: the log's line lands in
// the folder at its new place, and nothing is made at the old path.
TEST_F(RelayLogPlace, ALineGoesIntoTheHeldFolderWhereverItIs) {
    FolderLock lock;
    ASSERT_EQ(lock.Acquire(FromUtf8(data_.string() + "/")), FolderLock::Outcome::Held);
    lock.TakeWrites();
    const fs::path moved = root_ / "moved";
    fs::rename(data_, moved);

    RelayLogWriter log;
    log.Open();
    log.Write(u"结束保护");
    log.Close();
    EXPECT_FALSE(fs::exists(data_)) << "the data folder was made again at its path";
    const std::vector<fs::path> files = FilesBelow(moved);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), moved / "日志" / "RelayLog");
    EXPECT_EQ(ReadWhole(files[0]), "\xFF\xFE" + ToUtf16LeBytes(u"结束保护\r\n"));
}

// Without a held folder (a test, a tool) the log goes by its path, its folders made.
TEST_F(RelayLogPlace, WithoutAHeldFolderALineGoesByItsPath) {
    RelayLogWriter log;
    log.Open();
    log.Write(u"一行");
    log.Close();
    const std::vector<fs::path> files = FilesBelow(data_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), data_ / "日志" / "RelayLog");
    EXPECT_EQ(ReadWhole(files[0]), "\xFF\xFE" + ToUtf16LeBytes(u"一行\r\n"));
}

}  // namespace
