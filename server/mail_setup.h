#pragma once

#include "command_line.h"
#include "mail/mail_dispatcher.h"

#include <memory>
#include <optional>
#include <string>

class MailTransport;
class Outbox;
class Storage;

// The outbox of one process as its options make it. With --smtp or --sendmail, messages go into
// the database's outbox table and are delivered from there (by a background loop in a serving
// process, by deliverNow elsewhere); without, they wait in the storage's own outbox as before.
class MailSetup {
public:
    MailSetup(Storage &storage, const StorageLocation &location, const std::optional<MailOptions> &options,
              bool background);
    ~MailSetup();
    MailSetup(const MailSetup &) = delete;
    MailSetup &operator=(const MailSetup &) = delete;

    [[nodiscard]] Outbox &outbox() { return *m_outbox; }
    // One delivery pass of what is due now; nothing when mail is not configured.
    std::optional<MailDispatcher::Pass> deliverNow();
    // For the start-up log: how messages leave, or where they wait.
    [[nodiscard]] const std::string &description() const { return m_description; }

private:
    std::unique_ptr<MailTransport> m_transport;
    std::unique_ptr<MailDispatcher> m_dispatcher;
    std::unique_ptr<DeliveryLoop> m_loop;
    std::unique_ptr<Outbox> m_queue;
    Outbox *m_outbox = nullptr;
    std::string m_description;
};
