/*
 * Tests the upgrade's signature checks. ParseUpgradeKey reads a 32-byte public key from hex text,
 * and ChooseUpgradeKey and ConfiguredUpgradeKey decide between the settings value and the
 * compiled-in key. UpgradeSignatureAddress derives where the signature is downloaded from, and
 * VerifyUpgradeSignature accepts only an exact signature over exact bytes. Keys and signatures
 * come from SigningKey, and the final test runs the signing script and checks its output with the
 * same verifier.
 */
#include "upgrade/upgrade_signature.h"

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "upgrade_test_support.h"
#include "util/text_codec.h"

namespace {

// The 64 hex digits come in both cases, so parsing must accept either; as the test checks, byte 0
// is 0x00, byte 1 is 0x11 and byte 31 is 0xFF.
const std::string HexKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

TEST(UpgradeKey, SixtyFourHexDigitsWithBlanksAnywhere) {
    // The first twelve digits are rewritten with spaces and a tab among them, the rest are
    // appended, and blanks are added at both ends; all the blanks are skipped.
    const auto key = ParseUpgradeKey(FromUtf8(" 0011 2233\t4455" + HexKey.substr(12) + " "));
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[0], 0x00);
    EXPECT_EQ((*key)[1], 0x11);
    EXPECT_EQ((*key)[31], 0xFF);
    // The rejected inputs are empty text, 63 digits, 65 digits, 64 characters of which two are not
    // hex, and short text with no hex digits.
    for (const std::string& bad :
         {std::string(), HexKey.substr(1), HexKey + "0", HexKey.substr(2) + "zz", std::string("xyz")})
        EXPECT_FALSE(ParseUpgradeKey(FromUtf8(bad))) << bad;
}

TEST(UpgradeKey, SettingFirstThenCompiledInAndNothingElse) {
    const WideText other = FromUtf8(std::string(64, 'a'));
    EXPECT_EQ(ChooseUpgradeKey(FromUtf8(HexKey), other), ParseUpgradeKey(FromUtf8(HexKey)));
    // A setting of only blanks counts as empty, so the compiled-in key is used.
    EXPECT_EQ(ChooseUpgradeKey(u"  ", other), ParseUpgradeKey(other));
    EXPECT_EQ(ChooseUpgradeKey(u"", other), ParseUpgradeKey(other));
    // A malformed setting does not fall back to the compiled-in key.
    EXPECT_FALSE(ChooseUpgradeKey(u"xyz", other));
    // With both texts empty there is no key at all.
    EXPECT_FALSE(ChooseUpgradeKey(u"", u""));

    rg_KorvaneNeiCunPeiZhiJiLei settings;
    // This is the settings section and name that ConfiguredUpgradeKey reads the key from.
    settings.SetValue(u"升级控制", u"签名公钥", FromUtf8(HexKey));
    EXPECT_EQ(ConfiguredUpgradeKey(&settings), ParseUpgradeKey(FromUtf8(HexKey)));
    // Built without QUORELLA_UPGRADE_KEY, no key is trusted unless the settings name one.
    if (CompiledUpgradeKeyText().isEmpty()) {
        EXPECT_FALSE(ConfiguredUpgradeKey(nullptr));
    } else {
        EXPECT_EQ(ConfiguredUpgradeKey(nullptr), ParseUpgradeKey(CompiledUpgradeKeyText()));
    }
}

TEST(UpgradeSignature, AddressGetsSigBeforeQueryAndFragment) {
    EXPECT_EQ(UpgradeSignatureAddress(u"http://h/Quorella.rar"), u"http://h/Quorella.rar.sig");
    // The suffix goes on the path part: in a.rar?v=2&x the ".sig" lands before "?", and likewise
    // before "#" for a fragment.
    EXPECT_EQ(UpgradeSignatureAddress(u"http://h/a.rar?v=2&x"), u"http://h/a.rar.sig?v=2&x");
    EXPECT_EQ(UpgradeSignatureAddress(u"http://h/a.rar#top"), u"http://h/a.rar.sig#top");
}

TEST(UpgradeSignature, OnlyTheExactBytesUnderTheRightKeyVerify) {
    upgrade_test::SigningKey key;
    upgrade_test::SigningKey otherKey;
    const std::string archive = "PK\x03\x04 archive bytes";
    const std::string signature = key.sign(archive);
    // Ed25519 signatures are 64 bytes, the length the truncation and extension cases below build
    // on.
    ASSERT_EQ(signature.size(), 64u);
    const UpgradePublicKey publicKey = *ParseUpgradeKey(FromUtf8(key.publicHex()));
    const UpgradePublicKey otherPublic = *ParseUpgradeKey(FromUtf8(otherKey.publicHex()));

    EXPECT_TRUE(VerifyUpgradeSignature(publicKey, archive, signature));
    EXPECT_FALSE(VerifyUpgradeSignature(otherPublic, archive, signature));
    std::string changed = archive;
    // Flipping one bit of byte 5 must be enough to break verification.
    changed[5] ^= 1;
    EXPECT_FALSE(VerifyUpgradeSignature(publicKey, changed, signature));
    // Signatures one byte short, one byte long, or empty are refused rather than truncated or
    // padded.
    EXPECT_FALSE(VerifyUpgradeSignature(publicKey, archive, signature.substr(0, 63)));
    EXPECT_FALSE(VerifyUpgradeSignature(publicKey, archive, signature + "x"));
    EXPECT_FALSE(VerifyUpgradeSignature(publicKey, archive, {}));
}

}  // namespace

namespace {

// The maker's tool signs with a key it makes, and its printed key verifies the signature.
TEST(SignUpgradeTool, MakesKeyWritesSignatureAndPrintsThePublicKey) {
    upgrade_test::TempFolder folder;
    const auto archive = folder.path() / "Quorella.rar";
    upgrade_test::writeFile(archive, "zip bytes\n");
    // Standard error is discarded, so only the script's printed output reaches the pipe.
    const std::string command = std::string(QUORELLA_SOURCE_DIR) + "/tools/sign-upgrade.sh " +
                                (folder.path() / "key.pem").string() + " " + archive.string() +
                                " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[256] = {};
    // Only the first line is read, and the pipe is closed before the read is asserted, so the
    // script's exit status is checked either way.
    const bool read = fgets(line, sizeof line, pipe) != nullptr;
    EXPECT_EQ(pclose(pipe), 0);
    ASSERT_TRUE(read);
    // The private key file the script creates must have no group or other permission bits.
    EXPECT_EQ(upgrade_test::modeOf(folder.path() / "key.pem") & 077, 0u);
    // The line keeps the newline that fgets leaves, so the parser must treat it like the other
    // blanks.
    const auto key = ParseUpgradeKey(FromUtf8(line));
    ASSERT_TRUE(key) << line;
    EXPECT_TRUE(VerifyUpgradeSignature(*key, upgrade_test::readFile(archive),
                                       upgrade_test::readFile(folder.path() / "Quorella.rar.sig")));
}

}  // namespace
