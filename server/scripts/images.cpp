/*
 * Recognises PNG, JPEG, GIF, WebP and BMP data by its leading signature bytes. Each format also
 * needs a minimum length, and PNG and WebP need a second marker at a fixed offset. Anything else
 * is refused.
 */
#include "scripts/images.h"

bool isSupportedImage(std::string_view bytes)
{
    using namespace std::string_view_literals;
    const auto startsWith = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (startsWith("\x89PNG\r\n\x1a\n"sv))
        return bytes.size() > 24 && bytes.substr(12, 4) == "IHDR"sv;
    if (startsWith("\xFF\xD8\xFF"sv))
        return bytes.size() > 4;
    if (startsWith("GIF87a"sv) || startsWith("GIF89a"sv))
        return bytes.size() > 13;
    if (startsWith("RIFF"sv))
        return bytes.size() > 16 && bytes.substr(8, 4) == "WEBP"sv;
    if (startsWith("BM"sv))
        return bytes.size() > 26;
    return false;
}
