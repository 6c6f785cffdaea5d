/*
 * Decodes reply frames according to the kind the waiting caller expects, and holds replies by
 * request id until their caller takes them. Expect registers an id before the request goes out,
 * Insert files a reply only under a registered id, and Take removes the entry and ends the wait.
 * PendingReplyLock guards each table call on its own.
 */
#include "relay/relay_reply.h"

#include <algorithm>
#include <bit>

#include "relay/relay_frame.h"

// Kinds 0 to 2 get 20000 ms; kind 3 and any out-of-range kind, negative ones included, get 420000
// ms.
int64_t RelayReplyLimitMs(int32_t kind) {
    return kind >= 0 && kind <= RelayReplyInteger ? 20'000 : 420'000;
}

void DecodeRelayReply(int32_t command, int32_t kind, const ByteBuffer& frame, const RelayReplyNumber& number,
                      WideText& answer, WideText& message) {
    const size_t size = frame.size();
    const uint8_t* data = frame.data();
    if (kind == RelayReplyText) {
        const RelayAnswer decoded = DecodeAnswerReply(data, size);
        answer = decoded.answer;
        message = decoded.message;
        return;
    }
    // Kinds outside 0 to 3 leave answer and message untouched.
    if (kind < RelayReplyReal || kind > RelayReplyText) return;
    if (kind == RelayReplyReal && number.real)
        *number.real = std::bit_cast<double>(ReadInt64Le(data, size, 8));
    if (kind == RelayReplyInteger && number.integer) *number.integer = ReadInt64Le(data, size, 8);
    // The number follows the 8-byte id, so a message starts at byte 12 for a flag and at byte 16
    // otherwise; a 16-byte integer reply fails the test and its message is cleared.
    const size_t width = kind == RelayReplyFlag ? 4 : 8;
    if (size > RelayReplyHeaderBytes + width) {
        const size_t start = RelayReplyHeaderBytes + width;
        message = RelayCommandName(command) + u"：" + DecodeFrameText(data + start, size - start);
    } else {
        message.clear();
    }
}

void PendingReplyTable::Expect(int64_t requestId) {
    std::lock_guard lock(PendingReplyLock);
    // try_emplace keeps a reply already filed when the same id is expected twice.
    entries_.try_emplace(requestId);
}

bool PendingReplyTable::Insert(int64_t requestId, ByteBuffer frame) {
    std::lock_guard lock(PendingReplyLock);
    const auto it = entries_.find(requestId);
    if (it == entries_.end()) return false;
    it->second = std::move(frame);
    return true;
}

bool PendingReplyTable::Contains(int64_t requestId) const {
    std::lock_guard lock(PendingReplyLock);
    const auto it = entries_.find(requestId);
    // An id that is waiting but has no reply yet counts as absent.
    return it != entries_.end() && it->second.has_value();
}

std::optional<ByteBuffer> PendingReplyTable::Take(int64_t requestId) {
    std::lock_guard lock(PendingReplyLock);
    const auto it = entries_.find(requestId);
    if (it == entries_.end()) return std::nullopt;
    std::optional<ByteBuffer> frame;
    // The swap empties the slot before the erase, so an id that got no reply comes back empty,
    // just like an unknown id.
    frame.swap(it->second);
    entries_.erase(it);
    return frame;
}

size_t PendingReplyTable::Size() const {
    std::lock_guard lock(PendingReplyLock);
    // Counts filed replies only, not ids still waiting.
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const auto& entry) { return entry.second.has_value(); }));
}
