#pragma once

#include <stdexcept>
#include <string>

// A refusal that reaches the caller as an unsuccessful envelope with this HTTP status and
// this Romanian message.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string &message) : std::runtime_error(message), m_status(status) {}

    [[nodiscard]] int status() const { return m_status; }

    static ApiError badRequest(const std::string &message) { return {400, message}; }
    static ApiError unauthorized(const std::string &message) { return {401, message}; }
    static ApiError forbidden(const std::string &message) { return {403, message}; }
    static ApiError notFound(const std::string &message) { return {404, message}; }
    static ApiError conflict(const std::string &message) { return {409, message}; }
    static ApiError tooLarge(const std::string &message) { return {413, message}; }
    static ApiError tooManyRequests(const std::string &message) { return {429, message}; }

private:
    int m_status;
};
