#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// How the waiting caller reads the reply body; the frame does not say.
enum RelayReplyKind : int32_t {
    RelayReplyReal = 0,     // a 64-bit real, then an optional message
    RelayReplyFlag = 1,     // a 32-bit value nobody reads, then an optional message
    RelayReplyInteger = 2,  // a signed 64-bit integer, then an optional message
    RelayReplyText = 3,     // the answer, optionally followed by FieldSeparator and a message
};

// The longest wait for a reply of that kind: 20 s for the small kinds, 7 minutes for the rest.
[[nodiscard]] int64_t RelayReplyLimitMs(int32_t kind);

// Where a kind-0 or kind-2 reply puts its number; either may be null.
struct RelayReplyNumber {
    double* real = nullptr;
    int64_t* integer = nullptr;
};

// Decodes a whole reply frame (id included) for the caller of `command`, as the waiting request does.
void DecodeRelayReply(int32_t command, int32_t kind, const ByteBuffer& frame, const RelayReplyNumber& number,
                      WideText& answer, WideText& message);

// Replies waiting for their callers, by request id. One lock, held for one table operation only.
// A reply is kept only while its caller waits: one that nobody waits for (it came after its caller
// gave up, answers a command that awaits nothing, or carries an unknown id) is dropped at once, so a
// relay cannot fill the table.
class PendingReplyTable {
public:
    // The caller of `requestId` begins to wait; call before sending the request.
    void Expect(int64_t requestId);
    // Files the reply when its caller waits, replacing an earlier one; false when it was dropped.
    bool Insert(int64_t requestId, ByteBuffer frame);
    [[nodiscard]] bool Contains(int64_t requestId) const;
    // Takes the entry out and ends the wait for that id; empty when no reply came.
    [[nodiscard]] std::optional<ByteBuffer> Take(int64_t requestId);
    // Replies filed and not yet taken.
    [[nodiscard]] size_t Size() const;

private:
    mutable std::mutex PendingReplyLock;
    // Every waiting id; the reply once it came.
    std::map<int64_t, std::optional<ByteBuffer>> entries_;
};
