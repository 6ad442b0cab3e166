// How long one keystroke in the clients' search takes with 20,000 clients: the search text is
// set on the screen's state, which filters the cards of its list model. Run on demand:
//   cmake --build BUILD --target bench_list_model
#include "keystroke_timing.h"
#include "screens/clienti_screen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int clientCount = 20000;
constexpr int rounds = 20;

QList<Client> sampleClients()
{
    const QStringList towns{QStringLiteral("Cluj-Napoca"), QStringLiteral("București"), QStringLiteral("Iași"),
                            QStringLiteral("Timișoara"),   QStringLiteral("Brașov"),    QStringLiteral("Constanța"),
                            QStringLiteral("Oradea"),      QStringLiteral("Sibiu"),     QStringLiteral("Florești"),
                            QStringLiteral("Târgu Mureș")};
    const QStringList counties{QStringLiteral("Cluj"),  QStringLiteral("București"), QStringLiteral("Iași"),
                               QStringLiteral("Timiș"), QStringLiteral("Brașov"),    QStringLiteral("Constanța"),
                               QStringLiteral("Bihor"), QStringLiteral("Sibiu"),     QStringLiteral("Cluj"),
                               QStringLiteral("Mureș")};
    const QStringList words{QStringLiteral("Alfa"),      QStringLiteral("Construct"), QStringLiteral("Logistic"),
                            QStringLiteral("Medical"),   QStringLiteral("Agro"),      QStringLiteral("Soft"),
                            QStringLiteral("Transport"), QStringLiteral("Consult"),   QStringLiteral("Design"),
                            QStringLiteral("Energie"),   QStringLiteral("Service"),   QStringLiteral("Impex")};
    QRandomGenerator random(42);
    QList<Client> clients;
    clients.reserve(clientCount);
    for (int i = 0; i < clientCount; ++i) {
        const int town = int(random.bounded(towns.size()));
        const QString first = words.at(int(random.bounded(words.size())));
        const QString second = words.at(int(random.bounded(words.size())));
        Client client;
        client.id = i + 1;
        client.denumire = QStringLiteral("SC %1 %2 %3 SRL").arg(first, second).arg(i);
        client.cif = QStringLiteral("RO%1").arg(10000000 + random.bounded(89999999));
        client.localitate = towns.at(town);
        client.judet = counties.at(town);
        client.email = QStringLiteral("office%1@%2.ro").arg(i).arg(first.toLower());
        client.numeContact = QStringLiteral("Persoana %1").arg(i);
        client.telefon = QStringLiteral("07%1").arg(random.bounded(10000000, 99999999));
        clients.append(client);
    }
    return clients;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ClientiScreenState state(Ports{});

    const QList<Client> clients = sampleClients();
    QElapsedTimer timer;
    timer.start();
    state.setRecords(clients);
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;

    // What users type: a town, a name, part of a phone number and a search that finds nothing,
    // each typed letter by letter and then erased letter by letter.
    const QStringList searches{QStringLiteral("cluj-napoca"), QStringLiteral("construct 1"), QStringLiteral("0722"),
                               QStringLiteral("office123@"), QStringLiteral("zzzz")};
    std::printf("list model: %d clients, cards built in %.1f ms\n", clientCount, loadMs);
    timeKeystrokes(state, searches, rounds);
    return 0;
}
