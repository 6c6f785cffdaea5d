#pragma once
#include <atomic>
#include <cstdint>

#include "util/wide_text.h"

// "日志/RelayLog/" in the data folder, and the month's file name in it ("20261.txt" for January 2026).
[[nodiscard]] WideText RelayLogFolder();
[[nodiscard]] WideText RelayLogFileName(int year, int month);
// The most a month's log file grows to; later lines are dropped after one line that says so.
constexpr int64_t RelayLogMaxBytes = 10ll * 1024 * 1024;
inline const WideText RelayLogFullLine = u"本月日志已满 10 MB，之后的日志不再写入";

// The connection's log: one UTF-16LE file a month, each line in one appending write, so lines
// from any thread land whole.
class RelayLogWriter {
public:
    RelayLogWriter() = default;
    RelayLogWriter(const RelayLogWriter&) = delete;
    RelayLogWriter& operator=(const RelayLogWriter&) = delete;
    ~RelayLogWriter() { Close(); }

    // Opens this month's file (made with its byte-order mark when new), closing an earlier one; inside
    // the data folder the workbench holds, wherever it is now (OpenForAppending, safe_file_write.h).
    // A log that cannot be opened only loses its lines.
    void Open();
    void Close();
    // Appends the line and its line break, unless the month's file is full.
    void Write(const WideText& text);
    // The open file's path; empty before Open or when it could not be opened.
    [[nodiscard]] WideText Path() const { return path_; }

private:
    std::atomic<int> file_{-1};
    // Bytes in the file, counted before each line is written.
    std::atomic<int64_t> bytes_{0};
    std::atomic<bool> full_{false};
    WideText path_;
};
