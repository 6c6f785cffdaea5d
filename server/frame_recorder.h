#pragma once
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

// Writes every received frame as one JSON line: time, peer, size, and for frames with a full
// header the id, command, clientId and the decoded payload fields. Lines are flushed one by one
// so that a test can read them while the service runs.
class FrameRecorder {
public:
    // Throws std::runtime_error when the file cannot be opened for appending.
    explicit FrameRecorder(const std::string& path);
    void record(const std::string& peer, const uint8_t* data, size_t size, const std::string& note = {});

private:
    std::mutex mutex_;
    std::ofstream out_;
};
