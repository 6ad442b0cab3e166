#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A block of IP addresses written as CIDR ("10.0.0.0/8", "fd00::/8", or one address). IPv4
// addresses are kept as IPv4-mapped IPv6, so that a listener on "::" that sees ::ffff:10.1.2.3
// matches 10.0.0.0/8 too.
class AddressRange {
public:
    // Nothing when the text is not such a block.
    static std::optional<AddressRange> parse(std::string_view text);

    [[nodiscard]] bool contains(std::string_view address) const;

private:
    AddressRange(std::array<std::uint8_t, 16> network, int prefixBits) : m_network(network), m_prefixBits(prefixBits) {}

    std::array<std::uint8_t, 16> m_network;
    int m_prefixBits;
};

// The address a request comes from: the connection's own, or, when the connection comes from the
// trusted proxy, the client that proxy names in X-Forwarded-For. Each proxy appends the address it
// received from, so the list is read from its end and the first address outside the trusted
// range is the client; entries before it could be written by anyone and are ignored.
std::string clientAddressOf(const std::string &peer, std::string_view forwardedFor,
                            const std::optional<AddressRange> &trustedProxy);

// True for the addresses that only this machine reaches: 127.0.0.0/8, ::1 (also written as an
// IPv4-mapped 127.x address) and the name "localhost". Any other name counts as a network address,
// whatever it resolves to today.
bool isLoopbackHost(const std::string &host);
