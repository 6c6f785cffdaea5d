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
    // A frame of `size` bytes as DecodeRelayRequest read it.
    void record(const std::string& peer, size_t size, const RelayRequest& request,
                const std::string& note = {});

private:
    class LineWriter;

    std::mutex mutex_;
    std::ofstream out_;
};
