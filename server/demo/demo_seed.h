#pragma once

#include <string>

class PasswordHasher;
class Storage;

struct DemoCredentials {
    std::string email;
    std::string password;
    bool created = false; // false when the demo subscriber already existed
    // The demo super administrator, who keeps the shared template library.
    std::string adminEmail;
    std::string adminPassword;
};

// Creates, once, a demo subscriber with the Romanian sample data of demo_data.json (clients,
// categories, services, the three module catalogues, contracts, PVs and letters in every status,
// saved content for the newest contract, personal templates and documents), a signature and a
// stamp, and global templates with real .docx files, and a super administrator who keeps that
// library. Every run issues fresh passwords, since only their hashes are kept; the data is never
// duplicated.
DemoCredentials seedDemo(Storage &storage, PasswordHasher &hasher);

inline constexpr const char *demoEmail = "demo@scrivela.ro";
inline constexpr const char *demoAdminEmail = "admin@scrivela.ro";
