#include "util/digest.h"

#include <gtest/gtest.h>

// Known digests of FIPS 180-4 and RFC 1321; the settings store relies on them being stable.
TEST(Digest, ComputesKnownDigests) {
    struct Case {
        const char* input;
        int algorithm;
        int length;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"abc", kDigestSha1, 20, u"A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"", kDigestSha1, 20, u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", kDigestMd5, 16, u"900150983CD24FB0D6963F7D28E17F72"},
        {"abc", kDigestSha256, 32, u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        // A longer buffer than the digest is zero-filled; a shorter one or an unknown id fails.
        {"abc", kDigestMd5, 18, u"900150983CD24FB0D6963F7D28E17F720000"},
        {"abc", kDigestSha1, 19, u""},
        {"abc", 0x1234, 20, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeDigestHex(ByteBuffer(std::string_view(c.input)), c.algorithm, c.length),
                  WideText(c.expected))
            << c.input << " " << c.algorithm;
}

TEST(Digest, Sha1TextIsLowerCase) {
    EXPECT_EQ(Sha1Text(ByteBuffer(std::string_view("abc"))),
              WideText(u"a9993e364706816aba3e25717850c26c9cd0d89d"));
    // The UTF-16LE bytes of a text, as the settings store hashes them.
    EXPECT_EQ(Sha1Text(ByteBuffer(std::u16string_view(u"abc"))).length(), 40);
}
