#include "common/json.h"

#include <array>
#include <cstdint>

namespace {

// Whether `text` is well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF (what the JSON writer accepts without replacing anything).
bool isWellFormedUtf8(std::string_view text)
{
    const auto *at = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = at + text.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int continuations = 0;
        unsigned char low = 0x80; // the range the first continuation byte must lie in
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - at <= continuations || at[1] < low || at[1] > high)
            return false;
        for (int i = 2; i <= continuations; ++i)
            if (at[i] < 0x80 || at[i] > 0xBF)
                return false;
        at += continuations + 1;
    }
    return true;
}

} // namespace

std::string dumpJson(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void appendJsonString(std::string &out, std::string_view text)
{
    // Bad bytes are rare: the library's own writer replaces them, and no second rule is kept here.
    if (!isWellFormedUtf8(text)) {
        out += dumpJson(Json(std::string(text)));
        return;
    }
    out += '"';
    std::size_t copied = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, copied, at - copied);
        copied = at + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            static constexpr char digits[] = "0123456789abcdef";
            const std::array<char, 6> escape{'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xF]};
            out.append(escape.data(), escape.size());
        }
        }
    }
    out.append(text, copied);
    out += '"';
}
