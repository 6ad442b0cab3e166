#pragma once

#include "await.h"
#include "memory_stores.h"
#include "test_server.h"

#include "services/api_service.h"
#include "services/auth_service.h"

#include <memory>

// The app's services talking to a real scrivela-server, as a test sets them up.
namespace AppOnServer {

// Points the services at `server`, with the session kept in memory (no keyring, no settings).
inline void connect(const TestServer &server)
{
    ApiService::setBaseUrl(server.baseUrl());
    AuthService::useStores(std::make_shared<MemoryCredentials>(), std::make_shared<MemoryPreferences>());
}

// Creates an account on `server` and logs the app in with it; false when either step fails.
inline bool logInNewAccount(TestServer &server, const QString &email, bool superadmin = false)
{
    const QString password = server.createAccount(email, superadmin);
    return !password.isEmpty() && await(AuthService::login(email, password)).success();
}

} // namespace AppOnServer
