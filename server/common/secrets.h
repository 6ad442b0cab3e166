#pragma once

#include <optional>
#include <string>
#include <string_view>

// Calls sodium_init once; every function below needs it.
void initialiseSodium();

// A session token: 32 random bytes written as 64 lower-case hexadecimal digits.
std::string newSessionToken();
bool looksLikeSessionToken(std::string_view token);

// A password-reset code: 8 random decimal digits.
std::string newResetCode();

// A generated password: 16 letters and digits without look-alikes (0/O, 1/l/I).
std::string newPassword();

// Random hexadecimal text of the given number of bytes (file names on disk).
std::string randomHex(std::size_t bytes);

// What we keep of a token or code: its SHA-256, hexadecimal.
std::string sha256Hex(std::string_view text);

// Standard base64 (RFC 4648 alphabet, padded, no line breaks).
std::string base64Encode(std::string_view bytes);
// Nothing when the text is not exactly such an encoding.
std::optional<std::string> base64Decode(std::string_view text);
