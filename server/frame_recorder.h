#pragma once
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include "relay/relay_frame.h"
#include "relay/request_fields.h"

// Writes every received frame as one JSON line: time, peer, size, and for frames with a full
// header the id, command, clientId and the decoded payload fields. Lines are flushed one by one
// so that a test can read them while the service runs. Texts are escaped straight into the file
// in pieces, so a large frame is never copied whole again for its line.
class FrameRecorder {
public:
    // Throws std::runtime_error when the file cannot be opened for appending.
    explicit FrameRecorder(const std::string& path);
    // Decodes the frame itself.
    void record(const std::string& peer, const uint8_t* data, size_t size, const std::string& note = {});
    // A frame whose header and fields the caller decoded already; `text` or `picture` (or neither,
    // for other commands and unreadable payloads) holds the fields.
    void record(const std::string& peer, size_t size, const RelayRequestHeader* header,
                const TextRequestFields* text, const PictureRequestFields* picture, const std::string& note);

private:
    class LineWriter;

    std::mutex mutex_;
    std::ofstream out_;
};
