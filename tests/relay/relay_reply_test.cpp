/*
 * Checks how relay replies are read once they arrive: DecodeRelayReply picks a number and text out
 * of a reply frame by reply kind, RelayReplyLimitMs gives each kind its wait, and
 * PendingReplyTable matches replies to waiting request ids across threads. The helpers build reply
 * frames by hand: an eight-byte little-endian id, then a fixed part that depends on the kind, then
 * UTF-16LE text. The last test covers log file naming and the installation client id.
 */
#include "relay/relay_reply.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <thread>

#include "relay/client_id.h"
#include "relay/relay_frame.h"
#include "relay/relay_log.h"
#include "util/globals.h"
#include "util/text_codec.h"

namespace {

// Every reply begins with the request id as a little-endian int64; the body builders below append
// to it.
ByteBuffer ReplyFrame(int64_t id) {
    ByteBuffer frame;
    AppendInt64Le(frame, id);
    return frame;
}

void AppendText(ByteBuffer& frame, const WideText& text) {
    const std::string bytes = ToUtf16LeBytes(text);
    frame.insert(frame.end(), bytes.begin(), bytes.end());
}

// Kind 0 body: the double's bit pattern as an int64 at offset 8, then text from offset 16.
ByteBuffer RealBody(double value, const WideText& text = {}) {
    ByteBuffer frame = ReplyFrame(1234567890);
    AppendInt64Le(frame, std::bit_cast<int64_t>(value));
    AppendText(frame, text);
    return frame;
}

ByteBuffer IntegerBody(int64_t value, const WideText& text = {}) {
    ByteBuffer frame = ReplyFrame(1234567890);
    AppendInt64Le(frame, value);
    AppendText(frame, text);
    return frame;
}

// Kind 1 body: four fixed bytes whose value the checks below never see, then text from offset 12.
ByteBuffer FlagBody(const WideText& text = {}) {
    ByteBuffer frame = ReplyFrame(1234567890);
    for (int i = 0; i < 4; ++i) frame.push_back(0x5A);
    AppendText(frame, text);
    return frame;
}

// Kind 3 body: text directly after the id.
ByteBuffer TextBody(const WideText& text) {
    ByteBuffer frame = ReplyFrame(1234567890);
    AppendText(frame, text);
    return frame;
}

}  // namespace

// Each kind read as the waiting caller reads it; the message names the command for kinds 0 to 2.
TEST(RelayReply, DecodesEveryKind) {
    const WideText sep = FieldSeparator;
    // Answer and message start as "before" and "kept", real and integer as 0 and -1, so a row
    // expecting those values shows the decoder left them alone. Kinds 0 to 2 keep the answer and
    // set the message to the command name, "：" and the text, or to empty when no text follows;
    // kind 3 splits only at a single separator.
    const struct {
        const char* what;
        int32_t command;
        int32_t kind;
        ByteBuffer frame;
        WideText answer;
        WideText message;
        double real;
        int64_t integer;
    } rows[] = {
        {"real alone", 4, 0, RealBody(2.5), u"before", u"", 2.5, -1},
        {"real and one character", 4, 0, RealBody(-1.25, u"好"), u"before", u"调用生文接口：好", -1.25, -1},
        {"real from raw bytes", 4, 0, ByteBuffer{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
         u"before", u"", 1.0, -1},
        {"integer alone", 8, 2, IntegerBody(-7), u"before", u"", 0, -7},
        {"integer and text", 8, 2, IntegerBody(42, u"新版本"), u"before", u"程序升级：新版本", 0, 42},
        {"flag alone", 5, 1, FlagBody(), u"before", u"", 0, -1},
        {"flag and text", 6, 1, FlagBody(u"停"), u"before", u"跳出绘图QPS尝试：停", 0, -1},
        {"unknown command", 99, 1, FlagBody(u"x"), u"before", u"不明动作：x", 0, -1},
        {"answer and message", 4, 3, TextBody(u"A" + sep + u"B"), u"A", u"B", 0, -1},
        {"answer alone", 4, 3, TextBody(u"A"), u"A", u"", 0, -1},
        {"answer and empty message", 4, 3, TextBody(u"A" + sep), u"A", u"", 0, -1},
        {"two separators", 5, 3, TextBody(u"A" + sep + u"B" + sep + u"C"), u"A" + sep + u"B" + sep + u"C",
         u"", 0, -1},
        {"empty body", 4, 3, ReplyFrame(1234567890), u"", u"", 0, -1},
        {"zero ends the text", 4, 3, TextBody(WideText(u"甲") + u'\0' + u"乙"), u"甲", u"", 0, -1},
        {"higher kind decodes nothing", 4, 7, TextBody(u"A" + sep + u"B"), u"before", u"kept", 0, -1},
    };
    for (const auto& row : rows) {
        double real = 0;
        int64_t integer = -1;
        WideText answer = u"before";
        WideText message = u"kept";
        // The pair gives places for the number; the kind decides which one is written.
        DecodeRelayReply(row.command, row.kind, row.frame, {&real, &integer}, answer, message);
        EXPECT_EQ(answer, row.answer) << row.what;
        EXPECT_EQ(message, row.message) << row.what;
        EXPECT_EQ(real, row.real) << row.what;
        EXPECT_EQ(integer, row.integer) << row.what;
    }
    // Without a place for the number only the message is read.
    WideText answer;
    WideText message;
    // With no places given the number is stored nowhere, yet the message is still built.
    DecodeRelayReply(4, 0, RealBody(3.0, u"信"), {}, answer, message);
    EXPECT_EQ(message, u"调用生文接口：信");
}

TEST(RelayReply, LimitsByKind) {
    // Kinds 0 to 2 wait 20 seconds; 3 and every higher kind checked wait seven minutes.
    for (const int32_t kind : {0, 1, 2}) EXPECT_EQ(RelayReplyLimitMs(kind), 20'000) << kind;
    for (const int32_t kind : {3, 4, 100}) EXPECT_EQ(RelayReplyLimitMs(kind), 420'000) << kind;
}

// Threads file and take replies at once; each awaited id comes out exactly once, a second reply
// replaces the first, and replies nobody waits for (unknown ids, or after the wait ended) are
// dropped.
TEST(RelayReply, PendingReplyTableUnderThreads) {
    PendingReplyTable table;
    // Only even ids are expected: 250 per thread over 8 threads, so exactly 2000 of the 4000
    // inserts are accepted.
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 500; i += 2) table.Expect(t * 1000 + i);
    std::vector<std::thread> threads;
    std::atomic<int> filed{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&table, &filed, t] {
            for (int i = 0; i < 500; ++i)
                if (table.Insert(t * 1000 + i, ReplyFrame(t * 1000 + i))) ++filed;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(filed.load(), 2000);
    EXPECT_EQ(table.Size(), 2000u);
    std::atomic<int> taken{0};
    threads.clear();
    // All eight threads race to take every id from 0 to 7999; each filed reply must be taken
    // exactly once in total.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int64_t id = 0; id < 8000; ++id)
                if (table.Take(id)) ++taken;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(taken.load(), 2000);
    EXPECT_EQ(table.Size(), 0u);
    // Expect alone files nothing, so Contains stays false until a reply arrives.
    table.Expect(5);
    EXPECT_FALSE(table.Contains(5));
    EXPECT_TRUE(table.Insert(5, ReplyFrame(1)));
    EXPECT_TRUE(table.Insert(5, ReplyFrame(2)));
    ASSERT_TRUE(table.Contains(5));
    // Take returns the latest reply, removes it and ends the wait for id 5.
    EXPECT_EQ(table.Take(5), ReplyFrame(2));
    EXPECT_FALSE(table.Take(5));
    // The wait is over: a late reply is not kept.
    EXPECT_FALSE(table.Insert(5, ReplyFrame(3)));
    EXPECT_EQ(table.Size(), 0u);
    // A wait that ends without a reply leaves nothing behind either.
    table.Expect(6);
    EXPECT_FALSE(table.Take(6));
    EXPECT_FALSE(table.Insert(6, ReplyFrame(4)));
    EXPECT_EQ(table.Size(), 0u);
}

TEST(RelayReply, LogFileNamesAndClientId) {
    // Year then month with no zero padding, so 2025 and month 3 give 20253.
    EXPECT_EQ(RelayLogFileName(2026, 1), u"20261.txt");
    EXPECT_EQ(RelayLogFileName(2025, 3), u"20253.txt");
    EXPECT_EQ(RelayLogFileName(2025, 12), u"202512.txt");
    // Must be positive and the same on a repeated call.
    const int64_t id = InstallationClientId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(id, InstallationClientId());
}
