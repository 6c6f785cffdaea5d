/*
 * Parses deny-list entries of the form address or address/prefix into 16-byte blocks and checks
 * addresses against them by prefix, with IPv4 held in its IPv4-mapped IPv6 form.
 */
#include "server/deny_list.h"

#include <stdexcept>

namespace {

// IPv4 is compared in its IPv6-mapped form so that both kinds of socket match one entry.
std::array<uint8_t, 16> Bytes(const boost::asio::ip::address& address) {
    if (address.is_v4()) {
        return boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, address.to_v4()).to_bytes();
    }
    return address.to_v6().to_bytes();
}

}  // namespace

DenyList::DenyList(const std::vector<std::string>& entries) {
    for (const auto& entry : entries) {
        const size_t slash = entry.find('/');
        const std::string host = entry.substr(0, slash);
        boost::system::error_code ec;
        const auto address = boost::asio::ip::make_address(host, ec);
        if (ec) throw std::runtime_error("deny list entry \"" + entry + "\" is not an address");
        int bits = address.is_v4() ? 32 : 128;
        if (slash != std::string::npos) {
            const std::string prefix = entry.substr(slash + 1);
            // The length is capped at three digits before stoi, so it cannot overflow, and it must
            // not exceed the family's width.
            if (prefix.empty() || prefix.size() > 3 ||
                prefix.find_first_not_of("0123456789") != std::string::npos || std::stoi(prefix) > bits) {
                throw std::runtime_error("deny list entry \"" + entry + "\" has a bad prefix length");
            }
            bits = std::stoi(prefix);
        }
        blocks_.push_back(Block{Bytes(address), address.is_v4() ? bits + 96 : bits});
    }
}

bool DenyList::denies(const boost::asio::ip::address& address) const {
    const auto bytes = Bytes(address.is_v6() && address.to_v6().is_v4_mapped()
                                 ? boost::asio::ip::address(address.to_v6().to_v4())
                                 : address);
    for (const auto& block : blocks_) {
        int bits = block.prefixBits;
        bool match = true;
        // Checks whole bytes, then a partial mask: 12 bits test byte 0 fully and the top four bits
        // of byte 1 (0xF0). A zero prefix matches everything; an IPv4 /0, 96 bits, matches every
        // IPv4 address.
        for (size_t i = 0; i < 16 && bits > 0 && match; ++i, bits -= 8) {
            const uint8_t mask = bits >= 8 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - bits));
            match = (bytes[i] & mask) == (block.bytes[i] & mask);
        }
        if (match) return true;
    }
    return false;
}
