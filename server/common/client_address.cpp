/*
 * Works out which address a request counts under and tests addresses against CIDR ranges. Every
 * address text goes through parseAddress into one 16-byte form, with IPv4 stored as IPv4-mapped
 * IPv6, so ranges, lookups and canonical spellings all compare the same bytes whatever was
 * written. clientAddressOf relies on AddressRange::contains to decide how far back along
 * X-Forwarded-For it trusts the chain.
 */
#include "common/client_address.h"

#include "common/text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

using Bytes = std::array<std::uint8_t, 16>;

std::optional<Bytes> parseAddress(std::string_view text)
{
    // inet_pton needs a zero-terminated string, which a string_view does not promise.
    const std::string terminated(text);
    Bytes bytes{};
    in_addr v4{};
    if (::inet_pton(AF_INET, terminated.c_str(), &v4) == 1) {
        // IPv4 becomes ten zero bytes, two 0xFF bytes and the four address bytes: the same bytes
        // inet_pton gives for the ::ffff: spelling.
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    if (::inet_pton(AF_INET6, terminated.c_str(), bytes.data()) == 1)
        return bytes;
    return std::nullopt;
}

bool isMappedV4(const Bytes &bytes)
{
    static constexpr Bytes prefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::equal(prefix.begin(), prefix.begin() + 12, bytes.begin());
}

// One spelling per address, so that a client's counters do not split over its spellings.
std::string canonicalText(const Bytes &bytes)
{
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (isMappedV4(bytes))
        ::inet_ntop(AF_INET, bytes.data() + 12, text.data(), text.size());
    else
        ::inet_ntop(AF_INET6, bytes.data(), text.data(), text.size());
    return text.data();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<AddressRange> AddressRange::parse(std::string_view text)
{
    const std::size_t slash = text.find('/');
    const auto network = parseAddress(text.substr(0, slash));
    if (!network)
        return std::nullopt;
    const int widest = isMappedV4(*network) ? 32 : 128;
    int prefix = widest;
    if (slash != std::string_view::npos) {
        const std::string_view digits = text.substr(slash + 1);
        // from_chars accepts a leading minus, so negative prefixes are checked for below, along
        // with an empty prefix, trailing text and one wider than the family.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || prefix < 0 ||
            prefix > widest)
            return std::nullopt;
    }
    return AddressRange(*network, prefix + (128 - widest));
}

bool AddressRange::contains(std::string_view address) const
{
    const auto bytes = parseAddress(address);
    if (!bytes)
        return false;
    // Host bits left set in the written network are never compared, and a prefix of 0 matches
    // every parseable address.
    for (int bit = 0; bit < m_prefixBits; ++bit) {
        const int mask = 0x80 >> (bit % 8);
        if (((*bytes)[bit / 8] & mask) != (m_network[bit / 8] & mask))
            return false;
    }
    return true;
}

std::string clientAddressOf(const std::string &peer, std::string_view forwardedFor,
                            const std::optional<AddressRange> &trustedProxy)
{
    std::string client = peer;
    while (trustedProxy && trustedProxy->contains(client) && !trimmed(forwardedFor).empty()) {
        const std::size_t comma = forwardedFor.rfind(',');
        const std::string_view last =
            trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        const auto bytes = parseAddress(last);
        // A malformed entry ends the chain: the request counts under the last proxy that named it.
        if (!bytes)
            break;
        client = canonicalText(*bytes);
    }
    return client;
}

bool isLoopbackHost(const std::string &host)
{
    if (asciiLower(host) == "localhost")
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}
