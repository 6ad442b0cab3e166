#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string &name)>;
[[nodiscard]] std::optional<std::string> processEnvironment(const std::string &name);

using ConnectionSettings = std::vector<std::pair<std::string, std::string>>;

// The keyword/value settings libpq connects with for a postgresql:// address: everything the
// address says, and where it (and libpq's PG* variables) say nothing, limits of ours so that a
// database that stops answering costs a request seconds, not minutes: a connect timeout, TCP
// keep-alives and a user timeout, and statement, lock and idle-transaction timeouts given as
// server options before the address's own (which therefore win). A database on another machine
// is reached over TLS (sslmode=require) unless the address or PGSSLMODE chooses otherwise. The
// client encoding is always UTF-8, in the connection's start-up so that a reconnected session
// keeps it. Throws std::runtime_error for an address libpq cannot read; the message never
// repeats the address, which may hold a password.
[[nodiscard]] ConnectionSettings postgresConnectionSettings(const std::string &url,
                                                            const EnvironmentLookup &environment = processEnvironment);
