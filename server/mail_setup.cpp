/*
 * Builds the outbox a process writes to from its mail options. With none, it is the storage's own
 * outbox, plus a sentence saying where messages wait. With --smtp or --sendmail, it is a
 * transport, a dispatcher over it, an optional background loop and a DeliveringOutbox in front of
 * them. Members are destroyed in reverse order, so the queue and loop go before the dispatcher,
 * and the dispatcher before the transport it refers to.
 */
#include "mail_setup.h"

#include "mail/mail_transport.h"
#include "storage/storage.h"

#include <ctime>
#include <iostream>

namespace {

TransportSettings transportSettings(const MailOptions &options)
{
    // The SMTP login is read from its file or the environment here, when the setup is built.
    if (const auto *smtp = std::get_if<SmtpChoice>(&options.transport))
        return SmtpSettings{smtp->url, readSmtpLogin(smtp->credentialsFile)};
    return SendmailSettings{std::get<SendmailChoice>(options.transport).program};
}

std::string waitingPlace(const StorageLocation &location)
{
    if (const auto *folder = std::get_if<DataFolder>(&location))
        return "dosarul " + (folder->path / "outbox").string();
    return "tabelul mesaje_iesire al bazei de date (scrivela-server move-outbox le scoate)";
}

} // namespace

MailSetup::MailSetup(Storage &storage, const StorageLocation &location, const std::optional<MailOptions> &options,
                     bool background)
{
    if (!options) {
        m_outbox = &storage.outbox();
        m_description = "E-mailul nu este configurat (--smtp sau --sendmail cu --mail-from): mesajele așteaptă în " +
                        waitingPlace(location) + ".";
        return;
    }
    m_transport = makeTransport(transportSettings(*options));
    m_dispatcher = std::make_unique<MailDispatcher>(storage, *m_transport, options->from, std::clog);
    if (background)
        m_loop = std::make_unique<DeliveryLoop>(*m_dispatcher);
    // The loop pointer is null when background is false, as in the daily command, where deliverNow
    // does the delivering.
    m_queue = std::make_unique<DeliveringOutbox>(storage, m_loop.get());
    m_outbox = m_queue.get();
    m_description = "E-mail prin " + m_transport->describe() + ", expeditor " + options->from + ".";
}

MailSetup::~MailSetup() = default;

std::optional<MailDispatcher::Pass> MailSetup::deliverNow()
{
    // Without mail options no dispatcher was built, so there is nothing to deliver.
    if (!m_dispatcher)
        return std::nullopt;
    return m_dispatcher->deliverDue(std::time(nullptr));
}
