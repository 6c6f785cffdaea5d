/*
 * Lets a run record message boxes instead of showing them. When the log variable names a file,
 * LogDialogInsteadOfShowing appends each dialog to it as one JSON line. It returns the next answer
 * from a comma-separated answer variable, or else Yes for a yes/no question and OK otherwise.
 * JsonString builds the quoted JSON values, and a mutex keeps the lines and the answer count
 * consistent across threads.
 */
#include "platform/dialog_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/outside_world.h"
#include "util/text_codec.h"

namespace plat {

namespace {

std::mutex logLock;
// Counts the answers handed out over all calls; guarded by logLock.
size_t answersUsed = 0;

// Read anew on each call; each item goes through atoi, so a non-number gives 0.
std::vector<int> scriptedAnswers() {
    std::vector<int> answers;
    const char* value = std::getenv(DialogAnswersVariable);
    if (!value) return answers;
    std::stringstream list(value);
    std::string item;
    while (std::getline(list, item, ',')) answers.push_back(std::atoi(item.c_str()));
    return answers;
}

}  // namespace

std::string JsonString(const WideText& text) {
    const std::string utf8 = ToUtf8(text);
    std::string out = "\"";
    for (const unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::optional<int> LogDialogInsteadOfShowing(const WideText& caption, const WideText& text, uint32_t flags) {
    const char* path = std::getenv(DialogLogVariable);
    // No variable, or an empty one, means the caller shows the dialog itself.
    if (!path || !*path) return std::nullopt;
    std::lock_guard g(logLock);
    const std::string line = "{\"caption\": " + JsonString(caption) + ", \"text\": " + JsonString(text) +
                             ", \"flags\": " + std::to_string(flags) + "}\n";
    // When the file cannot be opened, the line is dropped but an answer still comes back.
    if (FILE* file = std::fopen(path, "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
    const std::vector<int> answers = scriptedAnswers();
    if (answersUsed < answers.size()) return answers[answersUsed++];
    // The low four bits hold the button set.
    const uint32_t buttons = flags & 0xF;
    const bool question = buttons == message_box::YesNo || buttons == message_box::YesNoCancel;
    return question ? message_box::IdYes : message_box::IdOk;
}

}  // namespace plat
