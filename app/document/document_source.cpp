/*
 * Wraps one record (a contract, a PV or a letter) with its optional client, and answers per-kind
 * questions by visiting the variant. Those answers feed document building: the placeholder table
 * that fills module texts, the default signature block, and loadContent, which chooses between
 * saved content and content assembled from modules. Formats differ between kinds only where the
 * visitors differ, as with heading dates.
 */
#include "document/document_source.h"

#include "document/export_file_name.h"
#include "document/value_formats.h"

namespace {

// Merges the lambdas into one visitor; a visit that lacks an overload for some record type does
// not compile.
template<class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Clang before 17 does not deduce an aggregate's arguments without it.
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

const QString kContractTitle = QStringLiteral("Contract prestări servicii informatice");
const QString kDirector = QStringLiteral("Director,");

// The date a contract is known by: its registration date, else its start date.
QString contractDate(const Contract &contract)
{
    // Example: a contract with no registration date is dated by its start date.
    return contract.dataInregistrare.value_or(contract.dataInceput);
}

} // namespace

DocumentSource::DocumentSource(Contract contract, std::optional<Client> client)
    : m_record(std::move(contract)), m_client(std::move(client))
{}

DocumentSource::DocumentSource(ProcesVerbal pv, std::optional<Client> client)
    : m_record(std::move(pv)), m_client(std::move(client))
{}

DocumentSource::DocumentSource(Adresa adresa, std::optional<Client> client)
    : m_record(std::move(adresa)), m_client(std::move(client))
{}

DocumentType DocumentSource::kind() const
{
    return std::visit(Overloaded{
                          [](const Contract &) { return DocumentType::Contract; },
                          [](const ProcesVerbal &) { return DocumentType::ProcesVerbal; },
                          [](const Adresa &) { return DocumentType::Adresa; },
                      },
                      m_record);
}

QString DocumentSource::number() const
{
    return std::visit(Overloaded{
                          [](const Contract &c) { return c.numarContract; },
                          [](const ProcesVerbal &pv) { return pv.numarPv; },
                          [](const Adresa &a) { return a.numarAdresa; },
                      },
                      m_record);
}

QString DocumentSource::heading() const
{
    return std::visit(Overloaded{
                          [](const Contract &) { return kContractTitle; },
                          [](const ProcesVerbal &pv) { return pv.titlu; },
                          [](const Adresa &a) { return a.subiect; },
                      },
                      m_record);
}

// Contracts and PVs use the heading format while letters keep the document format; pdfDate uses
// the document format for every kind.
QString DocumentSource::headingDate() const
{
    return std::visit(Overloaded{
                          [](const Contract &c) { return ValueFormats::headingDate(contractDate(c)); },
                          [](const ProcesVerbal &pv) { return ValueFormats::headingDate(pv.dataPv); },
                          [](const Adresa &a) { return ValueFormats::documentDate(a.dataAdresa); },
                      },
                      m_record);
}

QString DocumentSource::pdfDate() const
{
    return std::visit(Overloaded{
                          [](const Contract &c) { return ValueFormats::documentDate(contractDate(c)); },
                          [](const ProcesVerbal &pv) { return ValueFormats::documentDate(pv.dataPv); },
                          [](const Adresa &a) { return ValueFormats::documentDate(a.dataAdresa); },
                      },
                      m_record);
}

// A letter's own recipient wins; otherwise the client's name, or "" when there is no client.
QString DocumentSource::recipient() const
{
    if (const auto *adresa = std::get_if<Adresa>(&m_record); adresa && adresa->destinatar)
        return *adresa->destinatar;
    return m_client ? m_client->denumire : QString();
}

// The reverse of recipient's precedence: the client's name first, then a letter's recipient, which
// may itself be absent. A contract or PV without a client gives nullopt.
std::optional<QString> DocumentSource::wordClientName() const
{
    if (m_client)
        return m_client->denumire;
    if (const auto *adresa = std::get_if<Adresa>(&m_record))
        return adresa->destinatar;
    return std::nullopt;
}

bool DocumentSource::aplicaSemnatura() const
{
    // The generic lambda compiles only because every record type has aplicaSemnatura.
    return std::visit([](const auto &record) { return record.aplicaSemnatura; }, m_record);
}

PlaceholderTable DocumentSource::placeholders() const
{
    return std::visit(Overloaded{
                          [this](const Contract &c) { return Placeholders::forContract(c, m_client); },
                          [this](const ProcesVerbal &pv) { return Placeholders::forProcesVerbal(pv, m_client); },
                          [this](const Adresa &a) { return Placeholders::forAdresa(a, m_client); },
                      },
                      m_record);
}

// Builds the table anew on each call, whereas loadContent builds it once for all sections.
QString DocumentSource::fillPlaceholders(const QString &text) const
{
    return Placeholders::fill(text, placeholders());
}

// Letters get only the function "Director,". Contracts and PVs get a supplier label, the client's
// name (or "") as beneficiary, and "Director," as its function. The stamp flag copies the
// signature flag.
SignatureBlock DocumentSource::initialSignatures() const
{
    SignatureBlock block;
    switch (kind()) {
    case DocumentType::Contract:
        block.prestator = QStringLiteral("PRESTATORUL DE SERVICII INFORMATICE,");
        break;
    case DocumentType::ProcesVerbal:
        block.prestator = QStringLiteral("PRESTATORUL,");
        break;
    case DocumentType::Adresa:
        block.functie = kDirector;
        break;
    }
    if (kind() != DocumentType::Adresa) {
        block.beneficiar = m_client ? m_client->denumire : QString();
        block.beneficiarFunctie = kDirector;
    }
    block.aplicaSemnatura = aplicaSemnatura();
    block.aplicaStampila = aplicaSemnatura();
    return block;
}

// An empty saved array counts as nothing saved. The content is then assembled from the module
// entries with placeholders filled, and the second value is false; saved content gives true.
ContentLoad DocumentSource::loadContent(const std::optional<QJsonArray> &saved, const QJsonArray &moduleEntries) const
{
    if (saved && !saved->isEmpty())
        return {DocumentContent::fromSaved(*saved, kind(), initialSignatures()), true};

    const PlaceholderTable table = placeholders();
    // The table is captured by reference, which holds because assemble calls fill only during this
    // call and keeps no copy.
    const auto fill = [&table](const QString &text) { return Placeholders::fill(text, table); };
    return {{DocumentContent::assemble(moduleEntries, fill), initialSignatures()}, false};
}

// The name depends only on kind, number and the given extension.
QString DocumentSource::exportFileName(const QString &extension) const
{
    return ExportFileName::forDocument(kind(), number(), extension);
}
