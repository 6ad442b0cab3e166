#pragma once

#include <stdexcept>
#include <string>

// The database cannot be reached or did not answer in time (a stopped or vanished server, a lost
// connection, a statement or lock wait past its limit). Requests meet it as a temporary refusal
// (503) rather than an internal error: nothing is wrong with them, and the same request succeeds
// once the database is back.
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
