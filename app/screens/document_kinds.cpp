/*
 * Describes each document kind (contract, PV and letter) as one static DocumentKind value. Each
 * value pairs the kind's pages and QML files with the service calls that read the record, list and
 * set modules, load and save content and update the record, plus the texts its detail and preview
 * screens show. The anonymous helpers turn a DocumentRecord into the labelled rows of the detail
 * screen and apply the status change that follows a content save; the descriptors reach them only
 * through function pointers. Each accessor builds its descriptor on first call and returns that
 * same object afterwards, so callers may keep the reference. all() lists the three kinds in the
 * order contract, PV, letter.
 */
#include "screens/document_kinds.h"

#include "document/value_formats.h"
#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

namespace {

// Placeholder shown wherever a value is missing; categorie, valoare, perioada and the row builders
// all fall back to it.
const QString gol = QStringLiteral("-");

// "{tip} — {obiect}", the type "-" when missing, the object only when present.
QString categorie(const std::optional<QString> &tip, const std::optional<QString> &obiect)
{
    // With no type and object "X" the text is "- — X"; with type "T" and no object it is just "T".
    QString text = tip.value_or(gol);
    if (obiect)
        text += QString::fromUtf8(" — ") + *obiect;
    return text;
}

// A missing sum shows "-" alone, with no currency. Otherwise the text is the sum as
// ValueFormats::shortestDecimal writes it, a space, and the currency exactly as stored.
QString valoare(std::optional<double> suma, const QString &moneda)
{
    return suma ? ValueFormats::shortestDecimal(*suma) + u' ' + moneda : gol;
}

// Adds the remarks row only when remarks exist and are not empty, so an empty string produces no
// blank row.
void adaugaObservatii(QList<DetailRow> &randuri, const std::optional<QString> &observatii)
{
    if (observatii && !observatii->isEmpty())
        randuri.append({QString::fromUtf8("Observații"), *observatii});
}

// Rows for a contract, in the order the detail screen lists them. The record must hold a Contract,
// since std::get throws std::bad_variant_access otherwise; the PV and letter builders have the
// same precondition for their own types.
QList<DetailRow> randuriContract(const DocumentRecord &record)
{
    const Contract &c = std::get<Contract>(record);
    QList<DetailRow> randuri{
        {QString::fromUtf8("Număr contract"), c.numarContract},
        {QStringLiteral("Client"), c.clientDenumire.value_or(gol)},
        {QStringLiteral("Categorie"), categorie(c.categorieTip, c.categorieObiect)},
        {QStringLiteral("Status"), c.statusLabel()},
        {QStringLiteral("Periodicitate"), c.tipPeriodicitate},
        {QString::fromUtf8("Regenerare automată"), c.regenerareAutomata ? QStringLiteral("Da") : QStringLiteral("Nu")},
        {QString::fromUtf8("Data înregistrare"), c.dataInregistrare.value_or(gol)},
        {QString::fromUtf8("Data început"), c.dataInceput},
        {QString::fromUtf8("Data sfârșit"), c.dataSfarsit.value_or(gol)},
        {QStringLiteral("Valoare"), valoare(c.valoareTotala, c.moneda)},
    };
    // Remarks, when present, come last, after the value.
    adaugaObservatii(randuri, c.observatii);
    return randuri;
}

// "Martie 2025"; "-" unless both are present. A month outside 1..12 shows its number.
QString perioada(std::optional<int> luna, std::optional<int> an)
{
    if (!luna || !an)
        return gol;
    // For luna 3 and an 2025 the text is the month's name from ValueFormats followed by " 2025".
    // When monthName gives no name or an empty one, the number is used instead, e.g. "13 2025".
    const std::optional<QString> nume = ValueFormats::monthName(*luna);
    return (nume && !nume->isEmpty() ? *nume : QString::number(*luna)) + u' ' + QString::number(*an);
}

// These rows are appended one by one rather than listed at once, because the optional
// reference-contract row sits between the client and the category.
QList<DetailRow> randuriPv(const DocumentRecord &record)
{
    const ProcesVerbal &pv = std::get<ProcesVerbal>(record);
    QList<DetailRow> randuri{
        {QString::fromUtf8("Număr PV"), pv.numarPv},
        {QStringLiteral("Data PV"), pv.dataPv},
        {QStringLiteral("Client"), pv.clientDenumire.value_or(gol)},
    };
    // The contract row needs only a contract number; a missing title still leaves the separator,
    // giving e.g. "C12 — ".
    if (pv.contractNumar)
        randuri.append({QString::fromUtf8("Contract referință"),
                        *pv.contractNumar + QString::fromUtf8(" — ") + pv.contractTitlu.value_or(QString())});
    randuri.append({QStringLiteral("Categorie"), categorie(pv.categorieTip, pv.categorieObiect)});
    randuri.append(
        {QString::fromUtf8("Perioada referință"), perioada(pv.perioadaReferintaLuna, pv.perioadaReferintaAn)});
    randuri.append({QStringLiteral("Status"), pv.statusLabel()});
    randuri.append({QStringLiteral("Valoare"), valoare(pv.valoareTotala, pv.moneda)});
    adaugaObservatii(randuri, pv.observatii);
    return randuri;
}

// The main recipient row prefers the client's name, then the typed recipient, then "-".
QList<DetailRow> randuriAdresa(const DocumentRecord &record)
{
    const Adresa &a = std::get<Adresa>(record);
    // A recipient counts only when it has text, so an empty recipient never gets a row of its own.
    const bool cuDestinatar = a.destinatar && !a.destinatar->isEmpty();
    QList<DetailRow> randuri{
        {QString::fromUtf8("Număr adresă"), a.numarAdresa},
        {QStringLiteral("Data"), a.dataAdresa},
        {QStringLiteral("Subiect"), a.subiect},
        {QStringLiteral("Destinatar"), a.clientDenumire.value_or(a.destinatar.value_or(gol))},
    };
    // The typed recipient gets a second row only when a client is also set and the two texts
    // differ. With client "Alfa" and recipient "Alfa, secretariat" both rows appear. A recipient
    // equal to the client's name, or one with no client at all, shows once, in the main row.
    if (a.clientDenumire && cuDestinatar && *a.destinatar != *a.clientDenumire)
        randuri.append({QStringLiteral("Detalii destinatar"), *a.destinatar});
    randuri.append({QStringLiteral("Categorie"), categorie(a.categorieTip, a.categorieObiect)});
    randuri.append({QStringLiteral("Status"), a.statusLabel()});
    adaugaObservatii(randuri, a.observatii);
    return randuri;
}

// ---- Updates once the content is saved ---------------------------------------------------

QCoro::Task<Envelope> actualizeazaContract(DocumentRecord record, bool aplicaSemnatura)
{
    // The record arrives by value, so changing the status here never reaches the caller's record.
    Contract contract = std::get<Contract>(std::move(record));
    // Saved content makes a draft contract an active one.
    if (contract.status == QStringLiteral("draft"))
        contract.status = QStringLiteral("activ");
    // The signature flag is set on every update, whatever the status was.
    contract.aplicaSemnatura = aplicaSemnatura;
    return ContracteService::updateContract(std::move(contract));
}

QCoro::Task<Envelope> actualizeazaPv(DocumentRecord record, bool aplicaSemnatura)
{
    ProcesVerbal pv = std::get<ProcesVerbal>(std::move(record));
    // A draft PV becomes final once its content is saved; any other status is sent unchanged.
    if (pv.status == QStringLiteral("draft"))
        pv.status = QStringLiteral("finalizat");
    pv.aplicaSemnatura = aplicaSemnatura;
    return ProceseVerbaleService::updateProcesVerbal(std::move(pv));
}

QCoro::Task<Envelope> actualizeazaAdresa(DocumentRecord record, bool aplicaSemnatura)
{
    // A letter's status is the user's own; saving its text leaves it alone.
    Adresa adresa = std::get<Adresa>(std::move(record));
    // Only the signature flag changes before the letter goes to the service.
    adresa.aplicaSemnatura = aplicaSemnatura;
    return AdreseService::updateAdresa(std::move(adresa));
}

// Adapts each model's fromJson to one read signature by wrapping the model in a DocumentRecord, so
// a single descriptor field serves all three kinds.
template<typename Record>
DocumentRecord readAs(const QJsonObject &json)
{
    return Record::fromJson(json);
}

} // namespace

namespace DocumentKinds {

const DocumentKind &contract()
{
    // Function-local static: it is initialised once, even if first called from several threads,
    // and lives until program exit, so the returned reference stays valid. Of the three
    // descriptors, only this one sets cuDocumente and leaves catalogGol empty.
    static const DocumentKind kind{
        .type = DocumentType::Contract,
        .argument = QStringLiteral("contract"),
        .destination = QStringLiteral("contracte"),
        .pages = {.form = {QStringLiteral("contract-formular"), QStringLiteral("ContractFormScreen.qml")},
                  .detail = {QStringLiteral("contract-detalii"), QStringLiteral("ContractDetailScreen.qml")},
                  .preview = {QStringLiteral("contract-previzualizare"), QStringLiteral("ContractPreviewScreen.qml")}},
        .read = &readAs<Contract>,
        .module = &ContracteService::getContractModule,
        .seteazaModule = &ContracteService::setContractModule,
        .catalog = &ContracteService::getModule,
        .continut = &ContracteService::getContractContentAnswer,
        .salveazaContinut = &ContracteService::saveContractContent,
        .actualizeaza = &actualizeazaContract,
        .detail = {
            .titlu = [](const DocumentRecord &r) { return std::get<Contract>(r).titlu; },
            .randuri = &randuriContract,
            .clientId = [](const DocumentRecord &r) { return std::optional(std::get<Contract>(r).clientId); },
            .tooltipPrevizualizare = QStringLiteral("Vizionare contract"),
            .textFaraModule = QString::fromUtf8("Niciun modul atașat.\nAdaugă module din biblioteca de capitole."),
            .previzualizareRefuzata = QString::fromUtf8("Adăugați module pentru a previzualiza contractul"),
            .catalogGol = {},
            .cuDocumente = true,
        },
        .preview = {.titlu = QStringLiteral("Vizionare contract"),
                    .titluIncarcare = QStringLiteral("Vizionare contract"),
                    .tooltipEditare = QString::fromUtf8("Editează contractul")},
        .screenshots = {.newForm = QStringLiteral("contract-nou"), .form = QStringLiteral("contract-editare")},
    };
    return kind;
}

const DocumentKind &pv()
{
    // Same shape as the contract descriptor, with PV services, the PV status promotion and a
    // message for an empty PV module library.
    static const DocumentKind kind{
        .type = DocumentType::ProcesVerbal,
        .argument = QStringLiteral("pv"),
        .destination = QStringLiteral("procese-verbale"),
        .pages = {.form = {QStringLiteral("pv-formular"), QStringLiteral("ProcesVerbalFormScreen.qml")},
                  .detail = {QStringLiteral("pv-detalii"), QStringLiteral("ProcesVerbalDetailScreen.qml")},
                  .preview = {QStringLiteral("pv-previzualizare"), QStringLiteral("ProcesVerbalPreviewScreen.qml")}},
        .read = &readAs<ProcesVerbal>,
        .module = &ProceseVerbaleService::getPvModule,
        .seteazaModule = &ProceseVerbaleService::setPvModule,
        .catalog = &ProceseVerbaleService::getModule,
        .continut = &ProceseVerbaleService::getPvContentAnswer,
        .salveazaContinut = &ProceseVerbaleService::savePvContent,
        .actualizeaza = &actualizeazaPv,
        .detail = {
            .titlu = [](const DocumentRecord &r) { return std::get<ProcesVerbal>(r).titlu; },
            .randuri = &randuriPv,
            .clientId = [](const DocumentRecord &r) { return std::optional(std::get<ProcesVerbal>(r).clientId); },
            .tooltipPrevizualizare = QStringLiteral("Vizionare PV"),
            .textFaraModule = QString::fromUtf8("Niciun modul atașat.\nAdaugă module din biblioteca de capitole."),
            .previzualizareRefuzata = QString::fromUtf8("Adăugați module pentru a previzualiza PV-ul"),
            .catalogGol =
                QString::fromUtf8("Nu există module în biblioteca PV. Adaugă-le întâi din meniul \"Module PV\"."),
            .cuDocumente = false,
        },
        .preview = {.titlu = QStringLiteral("Vizionare proces verbal"),
                    .titluIncarcare = QStringLiteral("Vizionare PV"),
                    .tooltipEditare = QString::fromUtf8("Editează PV-ul")},
        .screenshots = {.newForm = QStringLiteral("pv-nou"), .form = QStringLiteral("pv-editare")},
    };
    return kind;
}

const DocumentKind &adresa()
{
    // The letter's detail title comes from its subject, where the other kinds use a title field.
    static const DocumentKind kind{
        .type = DocumentType::Adresa,
        .argument = QStringLiteral("adresa"),
        .destination = QStringLiteral("adrese"),
        .pages = {.form = {QStringLiteral("adresa-formular"), QStringLiteral("AdresaFormScreen.qml")},
                  .detail = {QStringLiteral("adresa-detalii"), QStringLiteral("AdresaDetailScreen.qml")},
                  .preview = {QStringLiteral("adresa-previzualizare"), QStringLiteral("AdresaPreviewScreen.qml")}},
        .read = &readAs<Adresa>,
        .module = &AdreseService::getAdresaModule,
        .seteazaModule = &AdreseService::setAdresaModule,
        .catalog = &AdreseService::getModule,
        .continut = &AdreseService::getAdresaContentAnswer,
        .salveazaContinut = &AdreseService::saveAdresaContent,
        .actualizeaza = &actualizeazaAdresa,
        .detail = {
            .titlu = [](const DocumentRecord &r) { return std::get<Adresa>(r).subiect; },
            .randuri = &randuriAdresa,
            .clientId = [](const DocumentRecord &r) { return std::get<Adresa>(r).clientId; },
            .tooltipPrevizualizare = QString::fromUtf8("Vizionare adresă"),
            .textFaraModule = QString::fromUtf8("Niciun modul atașat.\nAdaugă module din biblioteca de adrese."),
            .previzualizareRefuzata = QString::fromUtf8("Adăugați module pentru a previzualiza adresa"),
            .catalogGol = QString::fromUtf8(
                "Nu există module în biblioteca de adrese. Adaugă-le întâi din meniul \"Module adrese\"."),
            .cuDocumente = false,
        },
        .preview = {.titlu = QString::fromUtf8("Vizionare adresă"),
                    .titluIncarcare = QString::fromUtf8("Vizionare adresă"),
                    .tooltipEditare = QString::fromUtf8("Editează adresa")},
        .screenshots = {.newForm = QStringLiteral("adresa-noua"), .form = QStringLiteral("adresa-editare")},
    };
    return kind;
}

const QList<const DocumentKind *> &all()
{
    // Holds the same static descriptors the accessors return, in the order contract, PV, letter;
    // the list itself is built once.
    static const QList<const DocumentKind *> kinds{&contract(), &pv(), &adresa()};
    return kinds;
}

} // namespace DocumentKinds
