#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "util/safe_file_write.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

// A fresh folder per test, removed afterwards; every hook a test installs is reset.
class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorella_settings_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        hooks::SetFileWriteFault({});
        hooks::ResetAll();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path at(const std::string& relative) const { return root_ / relative; }
    WideText wide(const std::string& relative) const { return FromUtf8(at(relative).string()); }
    void put(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(at(relative).parent_path());
        std::ofstream(at(relative), std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(at(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The settings file form: FF FE, then UTF-16LE.
    static std::string fileBytes(std::u16string_view text) { return "\xFF\xFE" + ToUtf16LeBytes(text); }

    // Counts the safe writes that reach a target without making them fail.
    void startCountingWrites() {
        writes_ = 0;
        hooks::SetFileWriteFault([this](hooks::FileWriteStage stage, const WideText&) {
            if (stage == hooks::FileWriteStage::Open) ++writes_;
            return false;
        });
    }
    int writes_ = 0;
    std::filesystem::path root_;
};
