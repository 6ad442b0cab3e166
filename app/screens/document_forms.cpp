/*
 * Defines the forms for contracts, PVs and letters on a shared form base. Each constructor
 * declares its fields with defaults, a pair of key fields and the fixed choice lists, then its
 * date fields. fill loads a stored document into the fields and pickers. submit builds the record
 * and calls the service's add or update. When editing, submit starts from the stored record so
 * that values the form does not show go back unchanged. New documents always have signature
 * application turned off. The PV form narrows its contracts to the chosen client, and the letter
 * form fills the recipient from the client.
 */
#include "screens/document_forms.h"

#include "services/adrese_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

namespace {

using Alegere = DocumentFormState::Alegere;

// Contracts and PVs both report this under the "client" key when no client is chosen.
const QString selectatiClient = QStringLiteral("Selectați un client");

// Each currency code is both its value and its label.
QList<Alegere> monede()
{
    return {{QStringLiteral("RON"), QStringLiteral("RON")},
            {QStringLiteral("EUR"), QStringLiteral("EUR")},
            {QStringLiteral("USD"), QStringLiteral("USD")}};
}

QList<Alegere> luni()
{
    // An empty first value lets the user choose no month. The months follow with values "1" to
    // "12".
    QList<Alegere> luni{{QString(), QStringLiteral("—")}};
    const QStringList nume{QStringLiteral("Ianuarie"),  QStringLiteral("Februarie"), QStringLiteral("Martie"),
                           QStringLiteral("Aprilie"),   QStringLiteral("Mai"),       QStringLiteral("Iunie"),
                           QStringLiteral("Iulie"),     QStringLiteral("August"),    QStringLiteral("Septembrie"),
                           QStringLiteral("Octombrie"), QStringLiteral("Noiembrie"), QStringLiteral("Decembrie")};
    for (int luna = 1; luna <= 12; ++luna)
        luni.append({QString::number(luna), nume.at(luna - 1)});
    return luni;
}

QString numar(const std::optional<int> &valoare)
{
    // An absent number shows as an empty field.
    return valoare ? QString::number(*valoare) : QString();
}

std::optional<int> intreg(const QString &text)
{
    bool ok = false;
    // Text that does not parse, empty text included, yields no value rather than zero.
    const int valoare = text.trimmed().toInt(&ok);
    return ok ? std::optional(valoare) : std::nullopt;
}

} // namespace

// ---- Contracts -----------------------------------------------------------------------------

ContractFormScreenState::ContractFormScreenState(Ports ports, QObject *parent)
    : DocumentFormState(ports, {.clientDupaLocalitate = true}, parent)
{
    // A new contract starts as an annual draft in RON with automatic regeneration off.
    define({{QStringLiteral("numar"), QString()},
            {QStringLiteral("titlu"), QString()},
            {QStringLiteral("valoare"), QString()},
            {QStringLiteral("observatii"), QString()},
            {QStringLiteral("tip_periodicitate"), QStringLiteral("anual")},
            {QStringLiteral("regenerare_automata"), false},
            {QStringLiteral("moneda"), QStringLiteral("RON")},
            {QStringLiteral("status"), QStringLiteral("draft")}},
           {QStringLiteral("numar"), QStringLiteral("titlu")},
           {{QStringLiteral("tip_periodicitate"),
             {{QStringLiteral("unic"), QStringLiteral("Unic")},
              {QStringLiteral("anual"), QStringLiteral("Anual")},
              {QStringLiteral("lunar"), QStringLiteral("Lunar")}}},
            {QStringLiteral("moneda"), monede()},
            {QStringLiteral("status"),
             {{QStringLiteral("draft"), QStringLiteral("Ciornă")},
              {QStringLiteral("activ"), QStringLiteral("Activ")},
              {QStringLiteral("expirat"), QStringLiteral("Expirat")},
              {QStringLiteral("reziliat"), QStringLiteral("Reziliat")},
              {QStringLiteral("suspendat"), QStringLiteral("Suspendat")}}}});
    definesteData(QStringLiteral("data_inregistrare"), m_ports.today());
    definesteData(QStringLiteral("data_inceput"), m_ports.today());
    // The end date is the only one that may stay empty, and it shows the placeholder text while it
    // is.
    definesteData(QStringLiteral("data_sfarsit"), std::nullopt, QStringLiteral("— nespecificată —"));
}

void ContractFormScreenState::fill(const QJsonObject &editat)
{
    const Contract c = Contract::fromJson(editat);
    seteaza(QStringLiteral("numar"), c.numarContract);
    seteaza(QStringLiteral("titlu"), c.titlu);
    seteaza(QStringLiteral("valoare"), textValoare(c.valoareTotala));
    seteaza(QStringLiteral("observatii"), c.observatii.value_or(QString()));
    seteaza(QStringLiteral("tip_periodicitate"), c.tipPeriodicitate);
    seteaza(QStringLiteral("regenerare_automata"), c.regenerareAutomata);
    seteaza(QStringLiteral("moneda"), c.moneda);
    seteaza(QStringLiteral("status"), c.status);
    // Stored registration and start dates that are missing or do not parse fall back to today. A
    // missing end date stays empty.
    seteazaData(QStringLiteral("data_inregistrare"), dataDin(c.dataInregistrare).value_or(m_ports.today()));
    seteazaData(QStringLiteral("data_inceput"), dataDin(c.dataInceput).value_or(m_ports.today()));
    seteazaData(QStringLiteral("data_sfarsit"), dataDin(c.dataSfarsit));
    // Client and category are set through their pickers by id, not as field values.
    m_client.selecteaza(c.clientId);
    m_categorie.selecteaza(c.categorieId);
}

QVariantMap ContractFormScreenState::validate() const
{
    // The client is the only check. An empty map means the form may be saved.
    return m_client.id() ? QVariantMap() : QVariantMap{{QStringLiteral("client"), selectatiClient}};
}

QDate ContractFormScreenState::inceputPicker(const QString &cheie) const
{
    // The end-date picker opens 365 days after the chosen start, or after today when no start is
    // set.
    if (cheie == QLatin1String("data_sfarsit"))
        return data(QStringLiteral("data_inceput")).value_or(m_ports.today()).addDays(365);
    return DocumentFormState::inceputPicker(cheie);
}

QCoro::Task<Envelope> ContractFormScreenState::submit()
{
    Contract c;
    if (esteEditare()) {
        // What the form does not show goes back as it was stored.
        const Contract editat = Contract::fromJson(QJsonObject::fromVariantMap(this->editat()));
        c = editat;
    }
    // A contract without a chosen client is sent with client id 0.
    c.clientId = m_client.id().value_or(0);
    c.categorieId = m_categorie.id();
    c.numarContract = text(QStringLiteral("numar")).trimmed();
    c.titlu = text(QStringLiteral("titlu")).trimmed();
    // The registration and start dates always hold a value set by the constructor or by fill,
    // unlike the end date.
    c.dataInregistrare = iso(*data(QStringLiteral("data_inregistrare")));
    c.dataInceput = iso(*data(QStringLiteral("data_inceput")));
    const std::optional<QDate> sfarsit = data(QStringLiteral("data_sfarsit"));
    c.dataSfarsit = sfarsit ? std::optional(iso(*sfarsit)) : std::nullopt;
    c.tipPeriodicitate = text(QStringLiteral("tip_periodicitate"));
    c.regenerareAutomata = flag(QStringLiteral("regenerare_automata"));
    c.moneda = text(QStringLiteral("moneda"));
    c.status = text(QStringLiteral("status"));
    c.valoareTotala = valoare(QStringLiteral("valoare"));
    c.observatii = text(QStringLiteral("observatii")).trimmed();
    // A new contract starts with no regeneration month or year and without a signature.
    if (!esteEditare()) {
        c.lunaRegenerare.reset();
        c.anRegenerare.reset();
        c.aplicaSemnatura = false;
    }
    return esteEditare() ? ContracteService::updateContract(c) : ContracteService::addContract(c);
}

QString ContractFormScreenState::mesajSalvat() const
{
    return esteEditare() ? QStringLiteral("Contract actualizat") : QStringLiteral("Contract creat");
}

// ---- PVs -----------------------------------------------------------------------------------

ProcesVerbalFormScreenState::ProcesVerbalFormScreenState(Ports ports, QObject *parent)
    : DocumentFormState(ports, {.contracte = true}, parent)
{
    // A new PV starts as a RON draft with no reference month or year. It also has a contract
    // picker, which the other forms lack.
    define({{QStringLiteral("numar"), QString()},
            {QStringLiteral("titlu"), QString()},
            {QStringLiteral("valoare"), QString()},
            {QStringLiteral("observatii"), QString()},
            {QStringLiteral("moneda"), QStringLiteral("RON")},
            {QStringLiteral("status"), QStringLiteral("draft")},
            {QStringLiteral("luna"), QString()},
            {QStringLiteral("an"), QString()}},
           {QStringLiteral("numar"), QStringLiteral("titlu")},
           {{QStringLiteral("luna"), luni()},
            {QStringLiteral("moneda"), monede()},
            {QStringLiteral("status"),
             {{QStringLiteral("draft"), QStringLiteral("Ciornă")},
              {QStringLiteral("finalizat"), QStringLiteral("Finalizat")},
              {QStringLiteral("trimis"), QStringLiteral("Trimis")}}}});
    definesteData(QStringLiteral("data_pv"), m_ports.today());
}

void ProcesVerbalFormScreenState::fill(const QJsonObject &editat)
{
    const ProcesVerbal pv = ProcesVerbal::fromJson(editat);
    seteaza(QStringLiteral("numar"), pv.numarPv);
    seteaza(QStringLiteral("titlu"), pv.titlu);
    seteaza(QStringLiteral("valoare"), textValoare(pv.valoareTotala));
    seteaza(QStringLiteral("observatii"), pv.observatii.value_or(QString()));
    seteaza(QStringLiteral("moneda"), pv.moneda);
    seteaza(QStringLiteral("status"), pv.status);
    // The reference month and year appear as digits, or as empty fields when absent.
    seteaza(QStringLiteral("luna"), numar(pv.perioadaReferintaLuna));
    seteaza(QStringLiteral("an"), numar(pv.perioadaReferintaAn));
    seteazaData(QStringLiteral("data_pv"), dataDin(pv.dataPv).value_or(m_ports.today()));
    m_client.selecteaza(pv.clientId);
    m_categorie.selecteaza(pv.categorieId);
    m_contract.selecteaza(pv.contractId);
}

QVariantMap ProcesVerbalFormScreenState::validate() const
{
    return m_client.id() ? QVariantMap() : QVariantMap{{QStringLiteral("client"), selectatiClient}};
}

void ProcesVerbalFormScreenState::dupaSchimbare(const QString &cheie)
{
    // Only a client change matters. It limits the contract picker to that client's group, keyed by
    // the client id as text, and clears the group when no client is chosen.
    if (cheie != QLatin1String("client"))
        return;
    const std::optional<int> client = m_client.id();
    m_contract.setGrup(client ? QString::number(*client) : QString());
    // With no client or no chosen contract, there is nothing more to check.
    if (!client || !m_contract.id())
        return;
    // A chosen contract that belongs to another client is cleared. A contract id missing from the
    // loaded list is kept.
    for (const Contract &contract : std::as_const(m_contracte)) {
        if (contract.id == m_contract.id() && contract.clientId != *client) {
            m_contract.goleste();
            return;
        }
    }
}

QCoro::Task<Envelope> ProcesVerbalFormScreenState::submit()
{
    ProcesVerbal pv;
    if (esteEditare())
        pv = ProcesVerbal::fromJson(QJsonObject::fromVariantMap(editat()));
    pv.clientId = m_client.id().value_or(0);
    pv.categorieId = m_categorie.id();
    pv.contractId = m_contract.id();
    pv.numarPv = text(QStringLiteral("numar")).trimmed();
    pv.titlu = text(QStringLiteral("titlu")).trimmed();
    pv.dataPv = iso(*data(QStringLiteral("data_pv")));
    // An empty or non-numeric month or year is stored as absent.
    pv.perioadaReferintaLuna = intreg(text(QStringLiteral("luna")));
    pv.perioadaReferintaAn = intreg(text(QStringLiteral("an")));
    pv.valoareTotala = valoare(QStringLiteral("valoare"));
    pv.moneda = text(QStringLiteral("moneda"));
    pv.status = text(QStringLiteral("status"));
    pv.observatii = text(QStringLiteral("observatii")).trimmed();
    if (!esteEditare())
        pv.aplicaSemnatura = false;
    return esteEditare() ? ProceseVerbaleService::updateProcesVerbal(pv) : ProceseVerbaleService::addProcesVerbal(pv);
}

QString ProcesVerbalFormScreenState::mesajSalvat() const
{
    return esteEditare() ? QStringLiteral("PV actualizat") : QStringLiteral("PV creat");
}

// ---- Letters -------------------------------------------------------------------------------

AdresaFormScreenState::AdresaFormScreenState(Ports ports, QObject *parent) : DocumentFormState(ports, {}, parent)
{
    // Letters pass neither of the options the contract and PV forms set.
    define({{QStringLiteral("numar"), QString()},
            {QStringLiteral("subiect"), QString()},
            {QStringLiteral("destinatar"), QString()},
            {QStringLiteral("observatii"), QString()},
            {QStringLiteral("status"), QStringLiteral("draft")}},
           {QStringLiteral("numar"), QStringLiteral("subiect")},
           {{QStringLiteral("status"),
             {{QStringLiteral("draft"), QStringLiteral("Ciornă")},
              {QStringLiteral("trimisa"), QStringLiteral("Trimisă")},
              {QStringLiteral("arhivata"), QStringLiteral("Arhivată")}}}});
    definesteData(QStringLiteral("data_adresa"), m_ports.today());
}

void AdresaFormScreenState::fill(const QJsonObject &editat)
{
    const Adresa a = Adresa::fromJson(editat);
    // The stored client is selected first: selecting it fills an empty recipient, and the
    // stored recipient, even an empty one, is the user's own until the user changes the client.
    m_client.selecteaza(a.clientId);
    m_categorie.selecteaza(a.categorieId);
    seteaza(QStringLiteral("numar"), a.numarAdresa);
    seteaza(QStringLiteral("subiect"), a.subiect);
    seteaza(QStringLiteral("destinatar"), a.destinatar.value_or(QString()));
    seteaza(QStringLiteral("observatii"), a.observatii.value_or(QString()));
    seteaza(QStringLiteral("status"), a.status);
    seteazaData(QStringLiteral("data_adresa"), dataDin(a.dataAdresa).value_or(m_ports.today()));
    // The remembered client name is cleared last, undoing any fill made while the fields were set.
    // After that, a later client change replaces the recipient only while it is empty.
    m_destinatarDinClient.clear();
}

void AdresaFormScreenState::dupaSchimbare(const QString &cheie)
{
    const QString destinatar = text(QStringLiteral("destinatar"));
    if (cheie == QLatin1String("destinatar")) {
        // Typing anything but the filled-in name makes the recipient the user's own. Leaving it
        // equal keeps it linked to the client.
        if (destinatar != m_destinatarDinClient)
            m_destinatarDinClient.clear();
        return;
    }
    if (cheie != QLatin1String("client"))
        return;
    const FormPicker::Optiune *client = m_client.selectie();
    if (!client)
        return; // clearing the client leaves the recipient as it is
    // The recipient follows the client while it is empty or still the name filled in for one.
    if (destinatar.isEmpty() || (!m_destinatarDinClient.isEmpty() && destinatar == m_destinatarDinClient)) {
        // Example: choosing client A with an empty recipient fills in A's name, and switching to B
        // replaces it with B's. Once the user changes it to "Director", a further switch leaves it
        // alone.
        m_destinatarDinClient = client->sugestie.titlu;
        seteaza(QStringLiteral("destinatar"), m_destinatarDinClient);
    }
}

QCoro::Task<Envelope> AdresaFormScreenState::submit()
{
    Adresa a;
    if (esteEditare())
        a = Adresa::fromJson(QJsonObject::fromVariantMap(editat()));
    // A letter passes the picker's optional id as it is, so no client is sent as absent rather
    // than as 0.
    a.clientId = m_client.id();
    a.categorieId = m_categorie.id();
    a.numarAdresa = text(QStringLiteral("numar")).trimmed();
    a.subiect = text(QStringLiteral("subiect")).trimmed();
    a.dataAdresa = iso(*data(QStringLiteral("data_adresa")));
    a.destinatar = text(QStringLiteral("destinatar")).trimmed();
    a.status = text(QStringLiteral("status"));
    a.observatii = text(QStringLiteral("observatii")).trimmed();
    if (!esteEditare())
        a.aplicaSemnatura = false;
    return esteEditare() ? AdreseService::updateAdresa(a) : AdreseService::addAdresa(a);
}

QString AdresaFormScreenState::mesajSalvat() const
{
    return esteEditare() ? QStringLiteral("Adresă actualizată") : QStringLiteral("Adresă creată");
}
