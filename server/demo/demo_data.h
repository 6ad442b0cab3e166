#pragma once

#include <string_view>

// The demo's texts and rows, demo_data.json, built into the program (see CMakeLists.txt) so that
// seed-demo finds them wherever the program is run from.
std::string_view demoDataJson();
