#pragma once
#include <array>
#include <boost/asio/ip/address.hpp>
#include <cstdint>
#include <string>
#include <vector>

// Addresses refused before the WebSocket upgrade: single addresses or CIDR blocks, IPv4 or IPv6.
class DenyList {
public:
    // Throws std::runtime_error naming an entry that is not an address or block.
    explicit DenyList(const std::vector<std::string>& entries = {});
    [[nodiscard]] bool denies(const boost::asio::ip::address& address) const;
    [[nodiscard]] bool empty() const { return blocks_.empty(); }

private:
    struct Block {
        std::array<uint8_t, 16> bytes{};
        int prefixBits = 0;
    };
    std::vector<Block> blocks_;
};
