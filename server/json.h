#pragma once

#include <nlohmann/json.hpp>

// Objects keep the order in which their keys were written or received, so that a document's
// saved content comes back exactly as the app sent it.
using Json = nlohmann::ordered_json;
