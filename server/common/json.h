#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// Objects keep the order in which their keys were written or received, so that a document's
// saved content comes back exactly as the app sent it.
using Json = nlohmann::ordered_json;

// A JSON value already written out as text, exactly as dumpJson writes it. Lists of a thousand
// records are written this way straight from their rows (Statement::rowsJson) instead of being
// built as a tree of values first and written afterwards.
struct JsonText {
    std::string text;
};

// The compact text of a value; text that is not valid UTF-8 gets U+FFFD in place of the bad bytes
// instead of an exception.
[[nodiscard]] std::string dumpJson(const Json &value);

// Appends `text` as a JSON string, character for character as dumpJson writes it.
void appendJsonString(std::string &out, std::string_view text);
