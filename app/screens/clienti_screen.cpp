/*
 * Builds the clients' list screen on the generic record list: a card with the name and a joined
 * detail line, a fourteen-field add/edit dialog, the reading of that dialog back into a client,
 * the delete question, and an error message when a load fails. The contracts service supplies the
 * fetch, add, update and delete calls. The thirteen optional text fields are read through one
 * table of form keys and member pointers. That table and the dialog's field keys must stay in
 * step.
 */
#include "screens/clienti_screen.h"

#include "services/contracte_service.h"

namespace {

// The country the dialog offers when the client has none stored.
const QString taraImplicita = QStringLiteral("Romania");

// The form's fields by their keys, each with the client's member it edits.
struct Camp {
    const char *cheie;
    std::optional<QString> Client::*membru;
};

// Every optional text the dialog edits, which is all but the name. A key missing from the dialog
// reads as an empty string, so its member would be saved empty.
const Camp campuriOptionale[] = {
    {"cif", &Client::cif},
    {"reg_com", &Client::regCom},
    {"cod_client", &Client::codClient},
    {"adresa", &Client::adresa},
    {"localitate", &Client::localitate},
    {"judet", &Client::judet},
    {"tara", &Client::tara},
    {"nume_contact", &Client::numeContact},
    {"telefon", &Client::telefon},
    {"email", &Client::email},
    {"banca", &Client::banca},
    {"iban", &Client::iban},
    {"note", &Client::note},
};

} // namespace

ClientiScreenState::ClientiScreenState(Ports ports, QObject *parent)
    : RecordListState(ports,
                      {&ContracteService::getClienti, &ContracteService::addClient, &ContracteService::updateClient,
                       &ContracteService::deleteClient},
                      parent)
{}

ListCard ClientiScreenState::card(const Client &client) const
{
    QStringList parti;
    // Only present, non-empty parts join the detail. A client with CIF "RO1" and town "Cluj" but
    // no county gets "RO1 • Cluj". With none of the three, the detail is absent.
    for (const auto &parte : {client.cif, client.localitate, client.judet}) {
        if (parte && !parte->isEmpty())
            parti.append(*parte);
    }
    return {
        .titlu = client.denumire,
        .detaliu = parti.isEmpty() ? std::nullopt : std::optional(parti.join(QStringLiteral(" • "))),
        .cautare = searchText({client.denumire, client.cif, client.localitate, client.judet, client.email,
                               client.numeContact, client.telefon}),
    };
}

DialogDraft ClientiScreenState::formular(const Client *editat) const
{
    // Reads one optional member of the edited client as text. It is empty for a new client or an
    // absent value.
    const auto valoare = [editat](std::optional<QString> Client::*membru) {
        return editat ? (editat->*membru).value_or(QString()) : QString();
    };
    // A new client, and one saved without a country, is in Romania until the user says otherwise.
    const QString tara = editat && editat->tara ? *editat->tara : taraImplicita;
    return {
        .title = editat ? QStringLiteral("Editează client") : QStringLiteral("Client nou"),
        .width = 500,
        .icon = QStringLiteral("building"),
        .fields =
            {DraftField::text(QStringLiteral("denumire"), QStringLiteral("Denumire *"),
                              editat ? editat->denumire : QString()),
             DraftField::text(QStringLiteral("cif"), QStringLiteral("CIF/CUI"), valoare(&Client::cif), true),
             DraftField::text(QStringLiteral("reg_com"), QStringLiteral("Reg. comerț"), valoare(&Client::regCom), true),
             DraftField::text(QStringLiteral("cod_client"), QStringLiteral("Cod client"), valoare(&Client::codClient)),
             DraftField::area(QStringLiteral("adresa"), QStringLiteral("Adresa"), valoare(&Client::adresa), 2),
             DraftField::text(QStringLiteral("localitate"), QStringLiteral("Localitate"), valoare(&Client::localitate),
                              true),
             DraftField::text(QStringLiteral("judet"), QStringLiteral("Județ"), valoare(&Client::judet), true),
             DraftField::text(QStringLiteral("tara"), QStringLiteral("Țara"), tara),
             DraftField::text(QStringLiteral("nume_contact"), QStringLiteral("Persoană contact"),
                              valoare(&Client::numeContact), true),
             DraftField::text(QStringLiteral("telefon"), QStringLiteral("Telefon"), valoare(&Client::telefon), true),
             DraftField::text(QStringLiteral("email"), QStringLiteral("Email"), valoare(&Client::email)),
             DraftField::text(QStringLiteral("banca"), QStringLiteral("Banca"), valoare(&Client::banca), true),
             DraftField::text(QStringLiteral("iban"), QStringLiteral("IBAN"), valoare(&Client::iban), true),
             DraftField::area(QStringLiteral("note"), QStringLiteral("Note"), valoare(&Client::note), 2)},
        .submitText = editat ? QStringLiteral("Salvează") : QStringLiteral("Adaugă")};
}

std::variant<Client, QString> ClientiScreenState::dinFormular(const Client *editat, const QVariantMap &valori) const
{
    // Every value is trimmed, so a name of only spaces counts as empty and is refused below.
    const auto text = [&](const char *cheie) { return valori.value(QLatin1String(cheie)).toString().trimmed(); };
    Client client;
    client.denumire = text("denumire");
    if (client.denumire.isEmpty())
        return QStringLiteral("Denumirea este obligatorie");
    // A new client gets no id and no contact personal number.
    if (editat) {
        client.id = editat->id;
        // The form does not show the contact's personal number: it stays as it was.
        client.cnpContact = editat->cnpContact;
    }
    // Each optional member becomes present even when its text is empty, because an empty string is
    // assigned rather than the value reset.
    for (const Camp &camp : campuriOptionale)
        client.*camp.membru = text(camp.cheie);
    return client;
}

StergereTexte ClientiScreenState::stergere(const Client &client) const
{
    // The client's name is quoted inside the confirmation question.
    return {.titlu = QStringLiteral("Șterge client"),
            .intrebare = QStringLiteral("Sigur doriți să ștergeți \"%1\"?").arg(client.denumire)};
}

void ClientiScreenState::incarcareEsuata(const QString &eroare)
{
    // A failed load reaches the user only as an error message through the messenger.
    m_ports.messenger->show(errorText(eroare), MessageKind::Error);
}
