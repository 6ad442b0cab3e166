#pragma once

#include <string_view>

// True for the image formats a signature or stamp may have: PNG, JPEG, GIF, WebP and BMP,
// recognised by their file signatures.
bool isSupportedImage(std::string_view bytes);
