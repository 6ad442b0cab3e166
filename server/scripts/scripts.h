#pragma once

#include <cstddef>

class FileStore;
class LoginThrottle;
class Outbox;
class PasswordHasher;
class Router;
class ServerSecret;
class Sessions;
class Storage;
class StorageQuota;

// What the scripts' actions work with.
struct Backend {
    Storage &storage;
    PasswordHasher &hasher;
    Sessions &sessions;
    LoginThrottle &throttle;
    Outbox &outbox;
    const ServerSecret &secret;
    const StorageQuota &quota;
};

// auth.php: login, passwords, signature and stamp images.
void registerAuthScript(Router &router, Backend &backend);
// auth.php: the subscriber's settings (get_setari, set_remindere).
void registerSettingsActions(Router &router, Backend &backend);
// clienti.php, categorii.php, servicii.php, module.php, module_pv.php, module_adresa.php.
void registerReferenceScripts(Router &router, Backend &backend);
// contracte.php, procese_verbale.php, adrese.php (with their content and modules), documente.php.
void registerDocumentScripts(Router &router, Backend &backend);
// documente_mele.php, templates_global.php, templateuri.php.
void registerFileScripts(Router &router, Backend &backend);

// Largest file accepted in a request (decoded bytes), and largest signature or stamp image.
inline constexpr std::size_t maxFileBytes = 15 * 1024 * 1024;
inline constexpr std::size_t maxImageBytes = 2 * 1024 * 1024;
