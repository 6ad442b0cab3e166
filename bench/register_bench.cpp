// How long the contracts register takes with 20,000 contracts: reading the backend's answer
// into contracts and building their cards, then one keystroke of the search with a filter chip
// selected. The answer is read by the same functions the contracts service reads it with, so
// the figures are those of a real load. Then the register's own load, served over loopback from
// another thread and read on the worker threads, and a 200-page PDF written on a worker thread as
// the preview's export writes it, each with the longest time the UI thread could not draw.
// Run on demand:
//   cmake --build BUILD --target bench_register
#include "document/document_fonts.h"
#include "document/document_source.h"
#include "document/pdf_renderer.h"
#include "keystroke_timing.h"
#include "screens/register_screens.h"
#include "services/api_service.h"
#include "services/endpoint.h"
#include "services/worker_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int contractCount = 20000;
constexpr int clientCount = 300;
constexpr int loadRounds = 5;
constexpr int keystrokeRounds = 20;
constexpr double loadTargetMs = 150;
constexpr double keystrokeTargetMs = 8;
constexpr double frameGapTargetMs = 50;
constexpr int exportPages = 200;
constexpr int exportRounds = 3;

// Statuses are derived against this moment, so every run lists the same cards.
class FixedClock : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return QDateTime(QDate(2025, 6, 16), QTime(10, 30)); }
};

// A value the backend sends as null when absent.
QJsonValue orNull(bool present, const QJsonValue &value)
{
    return present ? value : QJsonValue(QJsonValue::Null);
}

QString isoDate(QDate date)
{
    return date.toString(Qt::ISODate);
}

// The body of the contracts script's `list` answer, with every column the backend lists for a
// contract (its own, the joined client and category, and the bookkeeping ones).
QByteArray sampleAnswer()
{
    const QStringList firmWords{QStringLiteral("Alfa"),      QStringLiteral("Construct"), QStringLiteral("Logistic"),
                                QStringLiteral("Medical"),   QStringLiteral("Agro"),      QStringLiteral("Soft"),
                                QStringLiteral("Transport"), QStringLiteral("Consult"),   QStringLiteral("Design"),
                                QStringLiteral("Energie"),   QStringLiteral("Service"),   QStringLiteral("Impex")};
    const QStringList firmForms{QStringLiteral("SRL"), QStringLiteral("SA"), QStringLiteral("PFA"),
                                QStringLiteral("SRL-D")};
    struct Category {
        int id;
        QString tip;
        QString obiect;
    };
    const QList<Category> categories{
        {1, QStringLiteral("Prestări servicii"), QStringLiteral("Servicii de contabilitate")},
        {2, QStringLiteral("Prestări servicii"), QStringLiteral("Consultanță juridică")},
        {3, QStringLiteral("Prestări servicii"), QStringLiteral("Mentenanță IT")},
        {4, QStringLiteral("Vânzare-cumpărare"), QStringLiteral("Echipamente de birou")},
        {5, QStringLiteral("Închiriere"), QStringLiteral("Spațiu comercial")},
        {6, QStringLiteral("Închiriere"), QStringLiteral("Autoturisme")},
        {7, QStringLiteral("Colaborare"), QStringLiteral("Marketing online")},
        {8, QStringLiteral("Furnizare"), QStringLiteral("Materiale de construcții")},
    };
    const QStringList titleStarts{QStringLiteral("Contract de prestări servicii"),
                                  QStringLiteral("Contract de închiriere"),
                                  QStringLiteral("Contract de mentenanță"),
                                  QStringLiteral("Contract de furnizare"),
                                  QStringLiteral("Contract de colaborare"),
                                  QStringLiteral("Contract de vânzare-cumpărare"),
                                  QStringLiteral("Abonament lunar"),
                                  QStringLiteral("Act de consultanță")};
    const QStringList statuses{QStringLiteral("draft"), QStringLiteral("activ"), QStringLiteral("expirat"),
                               QStringLiteral("reziliat"), QStringLiteral("suspendat")};
    // Mostly active contracts, as in a working register; the rest spread over the other statuses.
    const QList<int> statusWeights{15, 50, 20, 10, 5};
    const QStringList numberPrefixes{QStringLiteral("C"), QStringLiteral("PS-"), QStringLiteral("INCH/")};

    QRandomGenerator random(20250616);
    QList<QString> clients;
    for (int i = 0; i < clientCount; ++i)
        clients.append(QStringLiteral("%1 %2 %3")
                           .arg(firmWords.at(int(random.bounded(firmWords.size()))),
                                firmWords.at(int(random.bounded(firmWords.size()))),
                                firmForms.at(int(random.bounded(firmForms.size())))));

    const QDate firstDay(2019, 1, 1);
    const qint64 daySpan = firstDay.daysTo(QDate(2025, 12, 31));
    QJsonArray rows;
    for (int i = 0; i < contractCount; ++i) {
        const int client = int(random.bounded(clientCount));
        int weight = int(random.bounded(100));
        int statusIndex = 0;
        while (weight >= statusWeights.at(statusIndex))
            weight -= statusWeights.at(statusIndex++);
        const QString status = statuses.at(statusIndex);
        const int kind = int(random.bounded(10)); // 0-1 monthly, 2-3 one-off, the rest yearly
        const QString periodicitate = kind < 2   ? QStringLiteral("lunar")
                                      : kind < 4 ? QStringLiteral("unic")
                                                 : QStringLiteral("anual");
        const QDate inceput = firstDay.addDays(random.bounded(daySpan));
        const bool hasEnd = periodicitate != QStringLiteral("unic") || random.bounded(2) == 0;
        const QDate sfarsit = periodicitate == QStringLiteral("lunar") ? inceput.addMonths(1).addDays(-1)
                                                                       : inceput.addYears(1 + int(random.bounded(3)));
        const bool registered = random.bounded(5) != 0;
        const QDate inregistrare = inceput.addDays(-qint64(random.bounded(15)));
        // Numbers as firms keep them: mostly a prefix with a padded counter, else plain
        // numbers, numbers with the year, or another prefix.
        QString numar;
        const int scheme = int(random.bounded(10));
        if (scheme < 4)
            numar = QStringLiteral("CTR-%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        else if (scheme < 7)
            numar = QString::number(i + 1);
        else if (scheme < 9)
            numar = QStringLiteral("%1/%2").arg(i % 500 + 1).arg(inceput.year());
        else
            numar = numberPrefixes.at(int(random.bounded(numberPrefixes.size()))) +
                    QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        const bool categorised = random.bounded(6) != 0;
        const Category &category = categories.at(int(random.bounded(categories.size())));
        QString titlu = titleStarts.at(int(random.bounded(titleStarts.size())));
        if (categorised)
            titlu += QStringLiteral(" – ") + category.obiect;
        if (periodicitate == QStringLiteral("lunar"))
            titlu += QStringLiteral(" %1").arg(inceput.toString(QStringLiteral("MM/yyyy")));
        const QString created =
            isoDate(inregistrare) + QStringLiteral(" 09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));

        QJsonObject row;
        row.insert(QStringLiteral("id"), i + 1);
        row.insert(QStringLiteral("abonat_id"), 1);
        row.insert(QStringLiteral("client_id"), client + 1);
        row.insert(QStringLiteral("categorie_id"), orNull(categorised, category.id));
        row.insert(QStringLiteral("numar_contract"), numar);
        row.insert(QStringLiteral("titlu"), titlu);
        row.insert(QStringLiteral("data_inregistrare"), orNull(registered, isoDate(inregistrare)));
        row.insert(QStringLiteral("data_inceput"), isoDate(inceput));
        row.insert(QStringLiteral("data_sfarsit"), orNull(hasEnd, isoDate(sfarsit)));
        row.insert(QStringLiteral("tip_periodicitate"), periodicitate);
        const bool regenerare = periodicitate == QStringLiteral("lunar") && random.bounded(2) == 0;
        row.insert(QStringLiteral("regenerare_automata"), regenerare);
        row.insert(QStringLiteral("luna_regenerare"), orNull(regenerare, sfarsit.addDays(1).month()));
        row.insert(QStringLiteral("an_regenerare"), orNull(regenerare, sfarsit.addDays(1).year()));
        row.insert(QStringLiteral("valoare_totala"),
                   orNull(random.bounded(8) != 0, double(random.bounded(50, 2000000)) / 100.0));
        row.insert(QStringLiteral("moneda"), random.bounded(5) == 0 ? QStringLiteral("EUR") : QStringLiteral("RON"));
        row.insert(QStringLiteral("status"), status);
        row.insert(QStringLiteral("observatii"),
                   orNull(random.bounded(4) == 0, QStringLiteral("Plata la 30 de zile de la emiterea facturii.")));
        row.insert(QStringLiteral("aplica_semnatura"), random.bounded(3) == 0);
        row.insert(QStringLiteral("created_at"), created);
        row.insert(QStringLiteral("updated_at"), created);
        row.insert(QStringLiteral("client_denumire"), clients.at(client));
        row.insert(QStringLiteral("categorie_tip"), orNull(categorised, category.tip));
        row.insert(QStringLiteral("categorie_obiect"), orNull(categorised, category.obiect));
        rows.append(row);
    }
    const QJsonObject answer{{QStringLiteral("success"), true}, {QStringLiteral("data"), rows}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

const char *verdict(double ms, double targetMs)
{
    return ms < targetMs ? "ok" : "OVER";
}

// The longest time the UI thread went without running a 4 ms timer: a window draws its frames on
// that thread's turn, so no frame can come sooner. (A monitor on the thread rather than a window:
// what is measured is the UI thread's share of a frame, not the renderer's.)
class FrameGapMonitor {
public:
    FrameGapMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(4);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Stops watching; answers the longest gap in ms.
    double stop()
    {
        tick();
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Answers every GET with the same body from a thread of its own, as the backend would from its
// own process: the UI thread only receives.
class AnswerServer : public QThread {
public:
    explicit AnswerServer(QByteArray body) : m_body(std::move(body)) {}
    ~AnswerServer() override
    {
        quit();
        wait();
    }
    AnswerServer(const AnswerServer &) = delete;
    AnswerServer &operator=(const AnswerServer &) = delete;

    // Starts serving; answers the port.
    quint16 serve()
    {
        start();
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
        m_ready.release();
        exec();
    }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        for (qsizetype end = received.indexOf("\r\n\r\n"); end >= 0; end = received.indexOf("\r\n\r\n")) {
            received.remove(0, end + 4);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(m_body.size()) + "\r\n\r\n");
            socket->write(m_body);
        }
        socket->setProperty("received", received);
    }

    QByteArray m_body;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// Runs the event loop until `done`.
template<typename Done>
void runUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A contract's saved content of `count` sections of three paragraphs, as the render benchmark
// writes its contracts.
QJsonArray sections(int count)
{
    const QString paragraph = QStringLiteral(
        "Prestatorul asigură mentenanța sistemelor informatice ale beneficiarului, intervenția la sediu în cel "
        "mult patru ore și raportarea lunară a lucrărilor efectuate, cu respectarea obligațiilor de "
        "confidențialitate și securitate. ");
    QJsonArray content;
    for (int i = 1; i <= count; ++i)
        content.append(
            QJsonObject{{QStringLiteral("titlu"), QStringLiteral("Articolul %1").arg(i)},
                        {QStringLiteral("continut"), paragraph + paragraph + QStringLiteral("\n\n") + paragraph},
                        {QStringLiteral("modul_id"), i}});
    content.append(QJsonObject{{QStringLiteral("_semnatari"), true},
                               {QStringLiteral("aplica_semnatura"), false},
                               {QStringLiteral("aplica_stampila"), false}});
    return content;
}

struct ExportFigures {
    int pages = 0;
    QList<qint64> times;
    double longestGapMs = 0;
};

// A contract of `exportPages` pages written to PDF on a worker thread, as the preview's export
// writes it (the PDF is rendered; it is not saved to a Desktop), while the UI thread is watched.
ExportFigures timeExport(FrameGapMonitor &gaps)
{
    const DocumentSource source(
        Contract::fromJson(QJsonObject{{QStringLiteral("id"), 1},
                                       {QStringLiteral("client_id"), 1},
                                       {QStringLiteral("numar_contract"), QStringLiteral("B-1/2025")},
                                       {QStringLiteral("titlu"), QStringLiteral("Mentenanță")},
                                       {QStringLiteral("data_inceput"), QStringLiteral("2025-03-01")},
                                       {QStringLiteral("valoare_totala"), 1500}}),
        std::nullopt);
    const DocumentFonts fonts = DocumentFonts::load();
    const auto render = [&](int count) {
        const DocumentContent content = source.loadContent(sections(count), {}).content;
        return PdfRenderer::render(source, content, RasterImage(), fonts).pageCount;
    };
    // The section count that fills the pages, found from the pages one guess fills.
    int count = exportPages * 6;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int pages = render(count);
        if (pages == exportPages)
            break;
        count = std::max(1, count * exportPages / std::max(1, pages) - (pages > exportPages ? 1 : 0));
    }
    ExportFigures figures;
    QElapsedTimer timer;
    for (int round = 0; round < exportRounds; ++round) {
        const DocumentContent content = source.loadContent(sections(count), {}).content;
        gaps.start();
        timer.start();
        QFuture<int> writing = startOnWorkerThread<int>(
            [source, content, &fonts] { return PdfRenderer::render(source, content, RasterImage(), fonts).pageCount; });
        runUntil([&] { return writing.isFinished(); });
        figures.times.append(timer.nsecsElapsed());
        figures.longestGapMs = std::max(figures.longestGapMs, gaps.stop());
        figures.pages = writing.result();
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const FixedClock clock;
    Ports ports;
    ports.clock = &clock;
    ContracteListScreenState state(ports);

    const QByteArray body = sampleAnswer();
    const HttpResponse response{200, QByteArrayLiteral("application/json; charset=utf-8"), body};

    // A load as the service and the screen run it: the body becomes the envelope, the envelope
    // the contracts, the contracts the register's sorted cards.
    QList<qint64> parseTimes, readTimes, cardTimes, loadTimes;
    QElapsedTimer timer;
    for (int round = 0; round < loadRounds; ++round) {
        timer.start();
        const Envelope envelope = ApiService::_parseResponse(response);
        const qint64 parsed = timer.nsecsElapsed();
        QList<Contract> contracts = Endpoint::records<Contract>(envelope);
        const qint64 read = timer.nsecsElapsed();
        state.setRecords(std::move(contracts));
        const qint64 done = timer.nsecsElapsed();
        parseTimes.append(parsed);
        readTimes.append(read - parsed);
        cardTimes.append(done - read);
        loadTimes.append(done);
    }
    if (state.records().size() != contractCount || state.cards().rowCount() != contractCount) {
        std::fprintf(stderr, "the register holds %lld contracts and %d cards, not %d\n",
                     qlonglong(state.records().size()), state.cards().rowCount(), contractCount);
        return 1;
    }

    std::printf("register: %d contracts, answer of %.1f MB, %d loads\n", contractCount, double(body.size()) / 1e6,
                loadRounds);
    std::printf("%-22s %10s %10s %10s %10s\n", "load", "median ms", "max ms", "target ms", "");
    const auto loadRow = [](const char *name, const QList<qint64> &times, double targetMs) {
        const Stats s = statsOf(times);
        if (targetMs > 0)
            std::printf("%-22s %10.1f %10.1f %10.0f %10s\n", name, s.medianMs, s.maxMs, targetMs,
                        verdict(s.maxMs, targetMs));
        else
            std::printf("%-22s %10.1f %10.1f %10s %10s\n", name, s.medianMs, s.maxMs, "", "");
    };
    loadRow("  answer -> envelope", parseTimes, 0);
    loadRow("  envelope -> records", readTimes, 0);
    loadRow("  records -> cards", cardTimes, 0);
    loadRow("read + cards", loadTimes, loadTargetMs);

    // The register's own load: the answer comes over loopback and is read, ordered and made into
    // cards on the worker threads; the UI thread only takes the cards.
    AnswerServer server(body);
    ApiService::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serve())));
    FrameGapMonitor gaps;
    QList<qint64> openTimes;
    double loadGapMs = 0;
    for (int round = 0; round < loadRounds; ++round) {
        gaps.start();
        timer.start();
        state._incarca();
        runUntil([&] { return !state.loading(); });
        openTimes.append(timer.nsecsElapsed());
        loadGapMs = std::max(loadGapMs, gaps.stop());
        if (state.cards().rowCount() != contractCount) {
            std::fprintf(stderr, "the register's own load shows %d cards, not %d\n", state.cards().rowCount(),
                         contractCount);
            return 1;
        }
    }
    loadRow("register's own load", openTimes, 0);
    std::printf("%-22s %10s %10.1f %10.0f %10s\n", "  longest frame gap", "", loadGapMs, frameGapTargetMs,
                verdict(loadGapMs, frameGapTargetMs));

    const ExportFigures exported = timeExport(gaps);
    std::printf("\nexport: a %d-page contract to PDF on a worker thread, %d runs\n", exported.pages, exportRounds);
    loadRow("PDF export", exported.times, 0);
    std::printf("%-22s %10s %10.1f %10.0f %10s\n", "  longest frame gap", "", exported.longestGapMs, frameGapTargetMs,
                verdict(exported.longestGapMs, frameGapTargetMs));

    // A chip narrows the list first; then what users type into the search: a client, a contract
    // number, a word of the title or category, a year, and a search that finds nothing, each
    // typed letter by letter and then erased letter by letter.
    state.setFiltru(QStringLiteral("activ"));
    const int underChip = state.cards().rowCount();
    const QStringList searches{QStringLiteral("construct srl"), QStringLiteral("ctr-01"), QStringLiteral("mentenanță"),
                               QStringLiteral("2023"), QStringLiteral("zzzz")};
    std::printf("\nkeystroke, chip \"activ\" (%d of %d cards)\n", underChip, contractCount);
    const Stats s = timeKeystrokes(state, searches, keystrokeRounds);

    std::printf("\n%-26s %10s %10s %8s\n", "figure", "ms", "target ms", "");
    const Stats load = statsOf(loadTimes);
    std::printf("%-26s %10.1f %10.0f %8s\n", "read + cards (median)", load.medianMs, loadTargetMs,
                verdict(load.medianMs, loadTargetMs));
    std::printf("%-26s %10.1f %10.0f %8s\n", "read + cards (max)", load.maxMs, loadTargetMs,
                verdict(load.maxMs, loadTargetMs));
    std::printf("%-26s %10.2f %10.0f %8s\n", "keystroke (median)", s.medianMs, keystrokeTargetMs,
                verdict(s.medianMs, keystrokeTargetMs));
    std::printf("%-26s %10.2f %10.0f %8s\n", "keystroke (p95)", s.p95Ms, keystrokeTargetMs,
                verdict(s.p95Ms, keystrokeTargetMs));
    std::printf("%-26s %10.2f %10.0f %8s\n", "keystroke (max)", s.maxMs, keystrokeTargetMs,
                verdict(s.maxMs, keystrokeTargetMs));
    std::printf("%-26s %10.1f %10.0f %8s\n", "load: longest frame gap", loadGapMs, frameGapTargetMs,
                verdict(loadGapMs, frameGapTargetMs));
    std::printf("%-26s %10.1f %10.0f %8s\n", "export: longest frame gap", exported.longestGapMs, frameGapTargetMs,
                verdict(exported.longestGapMs, frameGapTargetMs));
    // One line for bench/bench_all.py.
    const Stats open = statsOf(openTimes);
    const Stats exportTime = statsOf(exported.times);
    std::printf("bench-register contracts=%d read-cards-ms=%.1f own-load-ms=%.1f load-gap-ms=%.1f export-pages=%d "
                "export-ms=%.1f export-gap-ms=%.1f\n",
                contractCount, load.medianMs, open.medianMs, loadGapMs, exported.pages, exportTime.medianMs,
                exported.longestGapMs);
    return 0;
}
