/*
 * Wraps libsodium's generator, SHA-256 and base64 in helpers that take and return strings. Tokens,
 * reset codes, passwords and random file names all draw from randombytes, so initialiseSodium must
 * have run before any of them.
 */
#include "common/secrets.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

void initialiseSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium nu a putut fi inițializat");
}

std::string randomHex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex writes a terminating zero, hence one byte beyond two digits per byte, which
    // pop_back then drops.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char *>(raw.data()), raw.size());
    hex.pop_back();
    // The raw bytes are wiped once their hex form exists.
    sodium_memzero(raw.data(), raw.size());
    return hex;
}

std::string newSessionToken()
{
    return randomHex(32);
}

bool looksLikeSessionToken(std::string_view token)
{
    // Accepts exactly what randomHex(32) yields; an upper-case copy of a valid token is refused.
    return token.size() == 64 && std::all_of(token.begin(), token.end(),
                                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string newResetCode()
{
    std::string code;
    // randombytes_uniform draws each digit without modulo bias, and leading zeros are kept.
    for (int i = 0; i < 8; ++i)
        code += static_cast<char>('0' + randombytes_uniform(10));
    return code;
}

std::string newPassword()
{
    static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string password;
    for (int i = 0; i < 16; ++i)
        password += alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
    return password;
}

std::string sha256Hex(std::string_view text)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(text.data()), text.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string base64Encode(std::string_view bytes)
{
    std::string encoded(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char *>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1); // the terminating zero
    return encoded;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    // Padded base64 comes in groups of four characters, each giving at most three bytes, which
    // sizes the buffer.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string decoded(text.size() / 4 * 3, '\0');
    std::size_t length = 0;
    const char *end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(decoded.data()), decoded.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Unread characters after the decoded part reject the whole text.
    if (end != text.data() + text.size())
        return std::nullopt;
    decoded.resize(length);
    return decoded;
}
