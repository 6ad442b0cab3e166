/*
 * Checked request helpers and small data utilities for the server tests. list and create wrap the
 * inherited get and post. When a reply is not a success or lacks the expected data shape, they
 * record a non-fatal gtest failure and still return a usable fallback, so the calling test can
 * carry on. findRow picks one row out of a listed array by id. unbase64 decodes standard base64
 * text, and tinyPng supplies a fixed image for upload tests.
 */
#include "api_client.h"

#include <gtest/gtest.h>

#include <stdexcept>

Json ApiClient::list(const std::string &script, const QueryParameters &parameters) const
{
    const ApiResponse response = get(script, "list", parameters);
    EXPECT_TRUE(response.success()) << script << " list: " << response.describe();
    EXPECT_TRUE(response.data().is_array()) << response.describe();
    // An empty array on a bad reply keeps callers' loops and empty() checks working once the
    // failure has been recorded.
    return response.data().is_array() ? response.data() : Json::array();
}

std::int64_t ApiClient::create(const std::string &script, const std::string &action, const Json &body) const
{
    const ApiResponse response = post(script, action, body);
    EXPECT_TRUE(response.success()) << script << " " << action << ": " << response.describe();
    const Json data = response.data();
    EXPECT_TRUE(data.is_object() && data.contains("id") && data["id"].is_number_integer()) << response.describe();
    // Zero stands for "no id". In that case the EXPECT above has already marked the test failed.
    return data.is_object() && data.contains("id") && data["id"].is_number_integer() ? data["id"].get<std::int64_t>()
                                                                                     : 0;
}

Json findRow(const Json &rows, std::int64_t id)
{
    // This is a linear scan in which the first row whose id equals the argument wins. An empty
    // list, or one with no match, yields a JSON null.
    for (const Json &row : rows)
        if (row["id"] == id)
            return row;
    return nullptr;
}

std::string unbase64(const std::string &text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    // Bits pile up in value, six per character, and whenever eight or more are waiting the oldest
    // eight leave as a byte. For example, "TWE=": T(19) then W(22) give 12 bits, so the byte is
    // (1238 >> 4) & 0xFF = 77, 'M'. E(4) brings 10 pending, so (79236 >> 2) & 0xFF = 0x61, 'a'.
    // Then '=' stops decoding, and the result is "Ma".
    for (const char c : text) {
        // The first '=' ends decoding, so nothing after it is read.
        if (c == '=')
            break;
        const std::size_t index = alphabet.find(c);
        if (index == std::string::npos)
            throw std::invalid_argument("not base64: " + text.substr(0, 20));
        // Older bits eventually shift out of the unsigned, but the output only reads the pending
        // bits plus the eight above them, at most 13 bits, so the decoded bytes are unaffected.
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

std::string tinyPng()
{
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
        0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // sizeof png is the array's byte count, so the zero bytes inside the image are kept in the
    // string.
    return std::string(reinterpret_cast<const char *>(png), sizeof png);
}
