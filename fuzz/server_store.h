#pragma once

#include "accounts/passwords.h"
#include "accounts/server_secret.h"
#include "http/dispatch.h"
#include "http/router.h"
#include "http/sessions.h"
#include "scripts/scripts.h"
#include "storage/login_throttle.h"
#include "storage/storage.h"
#include "storage/storage_quota.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A real SQLite store in a folder of its own, removed with it, and every action of the API on
// it, registered as scrivela-server registers them: what the server's fuzz targets send their
// requests to.
class ServerStore {
public:
    ServerStore()
    {
        registerAuthScript(m_router, m_backend);
        registerSettingsActions(m_router, m_backend);
        registerReferenceScripts(m_router, m_backend);
        registerDocumentScripts(m_router, m_backend);
        registerFileScripts(m_router, m_backend);
    }
    ~ServerStore() { std::filesystem::remove_all(m_folder); }
    ServerStore(const ServerStore &) = delete;
    ServerStore &operator=(const ServerStore &) = delete;

protected:
    // The request answered as the server answers it, its session looked up in the store.
    Reply serve(const IncomingRequest &request)
    {
        return answerRequest(
            m_router,
            [this](const std::string &token) {
                auto access = m_storage.lock();
                return m_sessions.resolve(access.db(), token);
            },
            request);
    }

    std::filesystem::path m_folder = newFolder();
    Storage m_storage{m_folder / "data"};
    PasswordHasher m_hasher{PasswordHasher::Cost::TestMinimal};
    Sessions m_sessions{std::chrono::hours(1)};

private:
    // Every write commits with fsync; a folder in memory keeps that cheap.
    static std::filesystem::path newFolder()
    {
        const std::filesystem::path shm = "/dev/shm";
        std::string pattern = ((std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
                               "scrivela-fuzz-XXXXXX")
                                  .string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }

    LoginThrottle m_throttle{
        {.maxFailures = 5, .window = std::chrono::minutes(15), .lockout = std::chrono::minutes(15)},
        {.maxFailures = 100, .window = std::chrono::minutes(15), .lockout = std::chrono::minutes(15)}};
    ServerSecret m_secret = ServerSecret::loadOrCreate(m_folder / "data" / "secret.key");
    StorageQuota m_quota{StorageQuota::defaultLimit};
    Backend m_backend{m_storage, m_hasher, m_sessions, m_throttle, m_storage.outbox(), m_secret, m_quota};
    Router m_router;
};

// The store the next input meets: the same one for `inputsPerStore` inputs, then a fresh one, so
// that the tables stay small and each input meets nearly the same state.
template<typename Server>
Server &storeForNextInput(int inputsPerStore)
{
    static std::unique_ptr<Server> server;
    static int served = 0;
    if (!server || ++served % inputsPerStore == 0) {
        server.reset();
        server = std::make_unique<Server>();
    }
    return *server;
}

// The method a request line of an input starts with, "GET " or "POST "; none for another line.
inline std::optional<HttpMethod> methodOf(std::string_view line)
{
    if (line.starts_with("GET "))
        return HttpMethod::Get;
    if (line.starts_with("POST "))
        return HttpMethod::Post;
    return std::nullopt;
}
