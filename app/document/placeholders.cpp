#include "document/placeholders.h"

#include "document/value_formats.h"
#include "models/adresa.h"
#include "models/client.h"
#include "models/contract.h"
#include "models/proces_verbal.h"

#include <QRegularExpression>

namespace Placeholders {

namespace {

using namespace ValueFormats;

QString orBlank(const std::optional<QString> &value, int blankLength)
{
    return value.value_or(blank(blankLength));
}

QString dateOrBlank(const std::optional<QString> &value)
{
    return value ? documentDate(*value) : dateBlank();
}

QString amountOrBlank(const std::optional<double> &value)
{
    return value ? amount(*value) : blank(8);
}

std::optional<QString> clientName(const std::optional<Client> &client)
{
    return client ? std::optional<QString>(client->denumire) : std::nullopt;
}

// The four client placeholders every kind starts with; the letter passes its own name value.
PlaceholderTable clientPlaceholders(const std::optional<Client> &client, const QString &denumire)
{
    return {
        {QStringLiteral("{{client_denumire}}"), denumire},
        {QStringLiteral("{{client_cif}}"), orBlank(client ? client->cif : std::nullopt, 9)},
        {QStringLiteral("{{client_contact}}"), orBlank(client ? client->numeContact : std::nullopt, 20)},
        {QStringLiteral("{{client_adresa}}"), orBlank(client ? clientAddress(*client) : std::nullopt, 20)},
    };
}

} // namespace

PlaceholderTable forContract(const Contract &contract, const std::optional<Client> &client)
{
    PlaceholderTable table = clientPlaceholders(client, orBlank(clientName(client), 20));
    table << std::pair{QStringLiteral("{{numar_contract}}"), contract.numarContract}
          << std::pair{QStringLiteral("{{data_inregistrare}}"), dateOrBlank(contract.dataInregistrare)}
          << std::pair{QStringLiteral("{{titlu_contract}}"), contract.titlu}
          << std::pair{QStringLiteral("{{obiect_contract}}"), contract.categorieObiect.value_or(contract.titlu)}
          << std::pair{QStringLiteral("{{data_inceput}}"), documentDate(contract.dataInceput)}
          << std::pair{QStringLiteral("{{data_sfarsit}}"), dateOrBlank(contract.dataSfarsit)}
          << std::pair{QStringLiteral("{{valoare_totala}}"), amountOrBlank(contract.valoareTotala)}
          // The contract holds a single value, which serves as the monthly one too.
          << std::pair{QStringLiteral("{{valoare_lunara}}"), amountOrBlank(contract.valoareTotala)}
          << std::pair{QStringLiteral("{{moneda}}"), contract.moneda};
    return table;
}

PlaceholderTable forProcesVerbal(const ProcesVerbal &pv, const std::optional<Client> &client)
{
    // The reference period needs both month and year; a month outside the month table counts
    // as missing as well.
    std::optional<QString> month;
    if (pv.perioadaReferintaLuna && pv.perioadaReferintaAn)
        month = monthName(*pv.perioadaReferintaLuna);
    const QString year = month ? QString::number(*pv.perioadaReferintaAn) : QString();

    PlaceholderTable table = clientPlaceholders(client, orBlank(clientName(client), 20));
    table << std::pair{QStringLiteral("{{numar_pv}}"), pv.numarPv}
          << std::pair{QStringLiteral("{{titlu_pv}}"), pv.titlu}
          << std::pair{QStringLiteral("{{data_pv}}"), documentDate(pv.dataPv)}
          << std::pair{QStringLiteral("{{perioada_referinta}}"), month ? *month + u' ' + year : blank(20)}
          << std::pair{QStringLiteral("{{luna_referinta}}"), month ? *month : blank(8)}
          << std::pair{QStringLiteral("{{an_referinta}}"), month ? year : blank(4)}
          << std::pair{QStringLiteral("{{contract_numar}}"), orBlank(pv.contractNumar, 4)}
          << std::pair{QStringLiteral("{{contract_titlu}}"), orBlank(pv.contractTitlu, 20)}
          << std::pair{QStringLiteral("{{valoare_totala}}"), amountOrBlank(pv.valoareTotala)}
          << std::pair{QStringLiteral("{{moneda}}"), pv.moneda};
    return table;
}

PlaceholderTable forAdresa(const Adresa &adresa, const std::optional<Client> &client)
{
    // A letter may go to a recipient who is not a client: each name stands in for the other.
    const std::optional<QString> name = clientName(client);
    PlaceholderTable table = clientPlaceholders(client, orBlank(name ? name : adresa.destinatar, 20));
    table << std::pair{QStringLiteral("{{destinatar}}"), orBlank(adresa.destinatar ? adresa.destinatar : name, 20)}
          << std::pair{QStringLiteral("{{numar_adresa}}"), adresa.numarAdresa}
          << std::pair{QStringLiteral("{{subiect}}"), adresa.subiect}
          << std::pair{QStringLiteral("{{data_adresa}}"), documentDate(adresa.dataAdresa)};
    return table;
}

// A module text holds at most 200,000 characters (the server's limit); filled with values of
// any ordinary length it stays far below ten times that.
constexpr qsizetype kMaxFilledLength = 2'000'000;

QString fill(const QString &text, const PlaceholderTable &table)
{
    QString result = text;
    for (const auto &[placeholder, value] : table) {
        // Values that hold later placeholders, each many times, multiply the text at every step:
        // a few hundred characters of record could ask for gigabytes. A step that would pass the
        // limit is not taken, and its placeholder is marked below like an unknown one.
        const qsizetype count = result.count(placeholder);
        if (count == 0 || result.size() + count * (value.size() - placeholder.size()) > kMaxFilledLength)
            continue;
        result.replace(placeholder, value);
    }

    static const QRegularExpression unknown(QStringLiteral("\\{\\{([A-Za-z0-9_]+)\\}\\}"));
    return result.replace(unknown, QStringLiteral("[\\1]"));
}

} // namespace Placeholders
