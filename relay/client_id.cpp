/*
 * Hashes the machine id and the data folder once per process, then folds the digest's leading hex
 * digits into a non-zero, non-negative 63-bit id.
 */
#include "relay/client_id.h"

#include <fstream>
#include <string>

#include "util/digest.h"
#include "util/file_basics.h"
#include "util/text_codec.h"

int64_t InstallationClientId() {
    static const int64_t id = [] {
        std::string machine;
        std::ifstream file("/etc/machine-id");
        std::getline(file, machine);
        const std::string seed = ToUtf8(u"quorella-client|" + FromUtf8(machine) + u"|" + GetDataFolder());
        const WideText digest = Sha1Text(ByteBuffer(seed.begin(), seed.end()));
        uint64_t value = 0;
        // Sixteen hex digits fill all 64 bits, and | 0x20 folds uppercase letters to lowercase.
        for (int i = 0; i < 16 && i < digest.length(); ++i) {
            const char16_t c = digest[i];
            const int nibble = c >= u'0' && c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
            value = (value << 4) | static_cast<uint64_t>(nibble & 0xF);
        }
        // Clearing the sign bit keeps the id non-negative, and zero becomes 1.
        value &= 0x7FFF'FFFF'FFFF'FFFFull;
        return static_cast<int64_t>(value == 0 ? 1 : value);
    }();
    return id;
}
