// The standard headers and the JSON library that the server's sources read, parsed once into a
// precompiled header (clang builds only; see scrivela_precompile_headers in CMakeLists.txt).
// Every source still includes what it uses: the GCC build, which has no precompiled headers,
// compiles the same sources and fails on a missing include.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
