#pragma once

#include "api_server.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

struct ServeCommand {
    std::filesystem::path dataFolder;
    ListenOptions listen;
};

struct CreateAccountCommand {
    std::filesystem::path dataFolder;
    std::string email;
    std::string denumire;
    bool superadmin = false;
};

struct SeedDemoCommand {
    std::filesystem::path dataFolder;
};

using Command = std::variant<ServeCommand, CreateAccountCommand, SeedDemoCommand>;

// Reads the command line (without the program name). Throws std::invalid_argument with a
// message for the user when it is malformed.
Command parseCommandLine(const std::vector<std::string> &arguments);

std::string usageText();

// True for the addresses that only this machine reaches: 127.0.0.0/8, ::1 (also written as an
// IPv4-mapped 127.x address) and the name "localhost". Any other name counts as a network address,
// whatever it resolves to today.
bool isLoopbackHost(const std::string &host);
