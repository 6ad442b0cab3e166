#include "screens/clienti_screen.h"

#include "services/contracte_service.h"

namespace {

// A new client, and one saved without a country, is in Romania until the user says otherwise.
const QString taraImplicita = QStringLiteral("Romania");

// The form's fields by their keys, each with the client's member it edits.
struct Camp {
    const char *cheie;
    std::optional<QString> Client::*membru;
};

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
{
}

ListCard ClientiScreenState::card(const Client &client) const
{
    QStringList parti;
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

QVariantMap ClientiScreenState::valoriFormular(const Client *editat) const
{
    QVariantMap valori;
    valori.insert(QStringLiteral("denumire"), editat ? editat->denumire : QString());
    for (const Camp &camp : campuriOptionale)
        valori.insert(QLatin1String(camp.cheie), editat ? (editat->*camp.membru).value_or(QString()) : QString());
    if (!editat || !editat->tara)
        valori.insert(QStringLiteral("tara"), taraImplicita);
    return valori;
}

std::variant<Client, QString> ClientiScreenState::dinFormular(const Client *editat, const QVariantMap &valori) const
{
    const auto text = [&](const char *cheie) { return valori.value(QLatin1String(cheie)).toString().trimmed(); };
    Client client;
    client.denumire = text("denumire");
    if (client.denumire.isEmpty())
        return QStringLiteral("Denumirea este obligatorie");
    if (editat) {
        client.id = editat->id;
        // The form does not show the contact's personal number: it stays as it was.
        client.cnpContact = editat->cnpContact;
    }
    for (const Camp &camp : campuriOptionale)
        client.*camp.membru = text(camp.cheie);
    return client;
}

StergereTexte ClientiScreenState::stergere(const Client &client) const
{
    return {.titlu = QStringLiteral("Șterge client"),
            .intrebare = QStringLiteral("Sigur doriți să ștergeți \"%1\"?").arg(client.denumire)};
}

void ClientiScreenState::incarcareEsuata(const QString &eroare)
{
    m_ports.messenger->show(QStringLiteral("Eroare: %1").arg(eroare), MessageKind::Error);
}
