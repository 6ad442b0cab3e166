#include "accounts/accounts.h"
#include "accounts/passwords.h"
#include "accounts/server_secret.h"
#include "command_line.h"
#include "common/api_error.h"
#include "common/secrets.h"
#include "common/text.h"
#include "daily/calendar.h"
#include "daily/daily_work.h"
#include "demo/demo_seed.h"
#include "http/api_server.h"
#include "http/router.h"
#include "http/sessions.h"
#include "mail_setup.h"
#include "scripts/scripts.h"
#include "storage/backup.h"
#include "storage/login_throttle.h"
#include "storage/outbox.h"
#include "storage/storage.h"
#include "storage/storage_quota.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <thread>

namespace {

// The cheap password hashing of the test suites is accepted only by the program built for them
// (scrivela-server-test); the program users run refuses it rather than store weak hashes.
#ifdef SCRIVELA_ACCEPT_TEST_HASH_COST
constexpr bool testHashCostAccepted = true;
#else
constexpr bool testHashCostAccepted = false;
#endif

// One serving process per data folder: a second one would fight the first over its port and
// its housekeeping.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path &folder)
    {
        const auto path = folder / "server.lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("Un alt scrivela-server folosește deja dosarul " + folder.string() + ".");
    }
    ~FolderLock() { ::close(m_fd); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

void reportDailyWork(std::ostream &out, const DailyReport &report, const DuplicateRules::Day &day)
{
    out << "Ziua " << day.text() << ": contracte regenerate " << report.regeneration.copies << " (recuperate "
        << report.regeneration.caughtUp << "), remindere trimise " << report.reminders << std::endl;
}

int serve(const ServeCommand &command)
{
    // SIGINT and SIGTERM are taken by one thread that stops the server; every other thread,
    // started after this point, inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The hashing cost is settled first: a refused setting leaves the data folder untouched.
    PasswordHasher hasher(PasswordHasher::costFromEnvironment(testHashCostAccepted));
    if (command.work.timeZone)
        Calendar::useTimeZone(*command.work.timeZone);
    const std::filesystem::path secretFile = ServerSecret::fileFor(command.storage);
    Storage storage(command.storage);
    // Any number of processes share a PostgreSQL database; a data folder has one.
    std::optional<FolderLock> folderLock;
    if (const auto *folder = std::get_if<DataFolder>(&command.storage))
        folderLock.emplace(folder->path);
    const ServerSecret secret = ServerSecret::loadOrCreate(secretFile);
    storage.tidyUp();

    if (hasher.cost() == PasswordHasher::Cost::TestMinimal)
        std::clog << "ATENȚIE: hash-uri de parolă cu cost minim (SCRIVELA_TEST_FAST_PWHASH=1), doar pentru teste."
                  << std::endl;
    Sessions sessions(Sessions::lifetimeFromEnvironment());
    LoginThrottle throttle(
        {.maxFailures = 5, .window = std::chrono::minutes(15), .lockout = std::chrono::minutes(15)},
        {.maxFailures = 100, .window = std::chrono::minutes(15), .lockout = std::chrono::minutes(15)},
        storage.throttleCounters());
    MailSetup mail(storage, command.storage, command.work.mail, true);
    std::clog << mail.description() << std::endl;
    const StorageQuota quota(command.quotaPerSubscriber);
    Backend backend{storage, hasher, sessions, throttle, mail.outbox(), secret, quota};

    Router router;
    registerAuthScript(router, backend);
    registerSettingsActions(router, backend);
    registerReferenceScripts(router, backend);
    registerDocumentScripts(router, backend);
    registerFileScripts(router, backend);

    ApiServer server(router, storage, sessions, command.listen);
    server.bind();
    const DailySchedule dailyWork([&storage, &mail](const DuplicateRules::Day &day) {
        try {
            reportDailyWork(std::clog, runDailyWork(storage, mail.outbox(), day, std::clog), day);
        } catch (const std::exception &error) {
            // Nothing half-made stays behind: the next run (tomorrow, or the next start) redoes it.
            std::clog << "Lucrul zilei " << day.text() << " a eșuat: " << error.what() << std::endl;
        }
    });

    std::atomic<bool> served = false;
    std::thread signalWaiter([&server, &served, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        // A signal that arrives before the accept loop has started would otherwise be lost.
        while (!served) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::cout << "scrivela-server listening on " << server.url() << std::endl;
    server.serve();
    served = true;
    // SIGTERM is blocked in every thread and only taken by the waiter's sigwait: this ends its
    // wait, it does not kill it.
    pthread_kill(signalWaiter.native_handle(), SIGTERM); // NOLINT(bugprone-bad-signal-to-kill-thread)
    signalWaiter.join();
    std::clog << "scrivela-server oprit." << std::endl;
    return 0;
}

int dailyCommand(const DailyCommand &command)
{
    if (command.work.timeZone)
        Calendar::useTimeZone(*command.work.timeZone);
    std::optional<DuplicateRules::Day> day = Calendar::today();
    if (command.date) {
        day = DuplicateRules::Day::read(*command.date);
        if (!day || command.date->size() != 10)
            throw std::invalid_argument("--date așteaptă o zi de forma AAAA-LL-ZZ, de exemplu 2025-03-01.");
    }
    Storage storage(command.storage);
    MailSetup mail(storage, command.storage, command.work.mail, false);
    reportDailyWork(std::cout, runDailyWork(storage, mail.outbox(), *day, std::clog), *day);
    if (const auto pass = mail.deliverNow())
        std::cout << "E-mail livrat: " << pass->delivered << ", nelivrat: " << pass->failed << std::endl;
    else
        std::cout << mail.description() << std::endl;
    return 0;
}

int createAccount(const CreateAccountCommand &command)
{
    if (!isPlausibleEmail(command.email))
        throw std::invalid_argument("Adresa de email nu este validă: " + command.email);
    PasswordHasher hasher(PasswordHasher::costFromEnvironment(testHashCostAccepted));
    Storage storage(command.storage);
    const std::string password = newPassword();
    const std::string hash = hasher.hash(password, HashPurpose::OtherWork);
    std::int64_t id = 0;
    {
        auto access = storage.lock();
        Transaction transaction(access.db());
        id = insertAccount(access.db(),
                           {.email = command.email,
                            .denumire = command.denumire,
                            .superadmin = command.superadmin,
                            .passwordIsDefault = true},
                           hash);
        transaction.commit();
    }
    std::cout << "Cont creat: " << command.email << " (id " << id << (command.superadmin ? ", super administrator" : "")
              << "). Parola de mai jos trebuie schimbată la prima autentificare:\n"
              << password << std::endl;
    return 0;
}

int seedDemoCommand(const SeedDemoCommand &command)
{
    PasswordHasher hasher(PasswordHasher::costFromEnvironment(testHashCostAccepted));
    Storage storage(command.storage);
    const DemoCredentials credentials = seedDemo(storage, hasher);
    // The demo subscriber's login comes last: scripts read it from the last two lines.
    std::cout << "Administratorul bibliotecii de template-uri:\nemail-administrator: " << credentials.adminEmail
              << "\nparola-administrator: " << credentials.adminPassword << "\n"
              << (credentials.created ? "Contul demo a fost creat cu date de exemplu."
                                      : "Contul demo există deja; datele nu au fost dublate, parola a fost reînnoită.")
              << "\nemail: " << credentials.email << "\nparola: " << credentials.password << std::endl;
    return 0;
}

int backupCommand(const BackupCommand &command)
{
    backupDataFolder(command.data.path, command.archive);
    std::cout << "Copie de siguranță scrisă în " << command.archive.string() << std::endl;
    return 0;
}

int restoreCommand(const RestoreCommand &command)
{
    restoreDataFolder(command.archive, command.data.path);
    std::cout << "Copie restaurată în " << command.data.path.string() << std::endl;
    return 0;
}

int moveOutbox(const MoveOutboxCommand &command)
{
    Storage storage(command.database);
    FolderOutbox folder(command.folder);
    const int moved = DatabaseOutbox::moveToFolder(storage, folder);
    std::cout << "Mesaje mutate în " << command.folder.string() << ": " << moved << std::endl;
    return 0;
}

// Answers of a few hundred kilobytes (a list of a thousand records) are built for every request.
// By default glibc gives blocks that large their own mapping, or hands a worker arena's free top
// back to the kernel, so each answer would start on pages the kernel must fault in afresh: on a
// virtual machine that costs more than writing the answer. Up to these sizes freed memory stays
// with the process for the next answer; stored files (up to 15 MB) still get their own mapping.
void keepFreedMemoryForTheNextAnswer()
{
    constexpr int largestPooledBlock = 4 * 1024 * 1024;
    constexpr int freeTopKept = 16 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, largestPooledBlock);
    ::mallopt(M_TRIM_THRESHOLD, freeTopKept);
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForTheNextAnswer();
    // Everything we write (database, stored files, messages) is readable by its owner only.
    ::umask(077);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Asked for by name, the usage and the version are answers rather than errors.
    if (arguments == std::vector<std::string>{"--help"} || arguments == std::vector<std::string>{"-h"}) {
        std::cout << usageText();
        return 0;
    }
    if (arguments == std::vector<std::string>{"--version"}) {
        std::cout << "scrivela-server " << SCRIVELA_VERSION << std::endl;
        return 0;
    }
    Command command;
    try {
        command = parseCommandLine(arguments);
    } catch (const std::invalid_argument &error) {
        std::cerr << error.what() << "\n" << usageText();
        return 2;
    }
    try {
        initialiseSodium();
        return std::visit(
            [](const auto &chosen) {
                using Chosen = std::decay_t<decltype(chosen)>;
                if constexpr (std::is_same_v<Chosen, ServeCommand>)
                    return serve(chosen);
                else if constexpr (std::is_same_v<Chosen, CreateAccountCommand>)
                    return createAccount(chosen);
                else if constexpr (std::is_same_v<Chosen, SeedDemoCommand>)
                    return seedDemoCommand(chosen);
                else if constexpr (std::is_same_v<Chosen, DailyCommand>)
                    return dailyCommand(chosen);
                else if constexpr (std::is_same_v<Chosen, BackupCommand>)
                    return backupCommand(chosen);
                else if constexpr (std::is_same_v<Chosen, RestoreCommand>)
                    return restoreCommand(chosen);
                else
                    return moveOutbox(chosen);
            },
            command);
    } catch (const std::exception &error) {
        std::cerr << "scrivela-server: " << error.what() << std::endl;
        return 1;
    }
}
