#pragma once

#include "http_api.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

using Json = nlohmann::ordered_json;

// The server tests' client: HttpApi with the checked steps most tests build on.
class ApiClient : public HttpApi {
public:
    using HttpApi::HttpApi;

    // The data list of a successful `list` action; fails the test otherwise.
    [[nodiscard]] Json list(const std::string &script, const QueryParameters &parameters = {}) const;
    // The id of a successful `add` (or other creating action); fails the test otherwise.
    std::int64_t create(const std::string &script, const std::string &action, const Json &body) const;
};

// The row of that id in a listed array, null when the list has none.
Json findRow(const Json &rows, std::int64_t id);

// The bytes of standard base64 text; throws std::invalid_argument on other characters.
std::string unbase64(const std::string &text);
// A real 1×1 PNG image.
std::string tinyPng();
