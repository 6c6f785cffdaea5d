// Reading a stored file: a failed read is told apart from a missing or an empty file, and nothing
// but a regular file is read, so a pipe or a device never holds the reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/answer_in_child.h"
#include "support/unreadable_files.h"
#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

namespace fs = std::filesystem;

class FileReads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorella_reads_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const fs::path& file, const std::string& bytes) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // What both forms of ReadFileBytes and NameExists give for `path`, as "<outcome>|<bytes>|<bytes of
    // the plain form>|<name exists>", read in a child without the powers to read past a file's mode.
    // "hung" when the child did not answer within seconds: the read waited on something.
    std::string readInChild(const fs::path& path) const {
        return test_support::AnswerInChild([&] {
            if (!test_support::DropFileReadPowers()) return std::string("no powers dropped");
            const WideText name = FromUtf8(path.string());
            ByteBuffer bytes;
            const FileRead outcome = ReadFileBytes(name, bytes);
            return std::string(outcome == FileRead::Read      ? "read"
                               : outcome == FileRead::Missing ? "missing"
                                                              : "failed") +
                   "|" + bytes.toString() + "|" + ReadFileBytes(name).toString() + "|" +
                   (NameExists(name) ? "there" : "none");
        });
    }

    fs::path root_;
};

TEST_F(FileReads, AFailedReadIsNeitherMissingNorEmpty) {
    struct Row {
        const char* label;
        std::function<bool(const fs::path&)> make;  // makes what lies at the path
        const char* expected;
    };
    std::vector<Row> rows = {
        {"a regular file", [this](const fs::path& p) { return put(p, "data"), true; },
         "read|data|data|there"},
        {"an empty file", [this](const fs::path& p) { return put(p, ""), true; }, "read|||there"},
        {"a link to a regular file",
         [this](const fs::path& p) {
             put(p.parent_path() / "target", "linked");
             fs::create_symlink(p.parent_path() / "target", p);
             return true;
         },
         "read|linked|linked|there"},
        {"nothing", [](const fs::path&) { return true; }, "missing|||none"},
        {"a link loop", [](const fs::path& p) { return fs::create_symlink(p, p), true; }, "failed|||there"},
    };
    // Every way a stored file is there and cannot be read: no bytes, and never a wait.
    for (const test_support::UnreadableForm& form : test_support::UnreadableForms())
        rows.push_back(
            {form.label, [form](const fs::path& p) { return form.make(p, "private"); }, "failed|||there"});
    int n = 0;
    for (const Row& row : rows) {
        const fs::path folder = root_ / ("case" + std::to_string(n++));
        fs::create_directories(folder);
        ASSERT_TRUE(row.make(folder / "file")) << row.label;
        EXPECT_EQ(readInChild(folder / "file"), row.expected) << row.label;
    }
    // A path through a missing folder or a regular file names nothing, and neither does no path.
    put(root_ / "plain", "x");
    EXPECT_EQ(readInChild(root_ / "no" / "file"), "missing|||none");
    EXPECT_EQ(readInChild(root_ / "plain" / "file"), "missing|||none");
    EXPECT_EQ(readInChild(""), "missing|||none");
}

}  // namespace
