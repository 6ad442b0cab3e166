#pragma once

#include "common/json.h"

#include <cstdint>
#include <optional>
#include <string>

class Database;

struct NewAccount {
    std::string email;
    std::string denumire;
    bool superadmin = false;
    bool passwordIsDefault = true; // the first login must change it
};

struct Credentials {
    std::int64_t abonatId = 0;
    std::string passwordHash;
    bool passwordIsDefault = false;
};

// Inserts the account with an already computed password hash. Throws ApiError (409) when the
// e-mail address is taken.
std::int64_t insertAccount(Database &db, const NewAccount &account, const std::string &passwordHash);

std::optional<Credentials> findCredentials(Database &db, const std::string &email);
std::optional<Credentials> credentialsOf(Database &db, std::int64_t abonatId);
void storePassword(Database &db, std::int64_t abonatId, const std::string &passwordHash, bool isDefault);

// The subscriber object of the login answer.
Json abonatJson(Database &db, std::int64_t abonatId);

// A new password must be 8 to 1024 characters long; throws ApiError (400) otherwise.
void checkNewPassword(const std::string &password);
