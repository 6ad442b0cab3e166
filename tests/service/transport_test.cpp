// The transport turns every answer, good or bad, into an envelope and never throws.
#include "await.h"
#include "memory_stores.h"
#include "recording_peer.h"

#include "services/api_service.h"
#include "services/auth_service.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

// Each slot queues one answer on the peer and checks the envelope that ApiService makes of it.
class TransportTest : public QObject {
    Q_OBJECT

    RecordingPeer m_peer;

    // Queues one answer and sends a GET to clienti.php with action=list; the status, content type
    // and body come from the answer given.
    Envelope getOnce(RecordingPeer::Answer answer)
    {
        m_peer.enqueue(std::move(answer));
        return await(ApiService::get(ApiService::endpoint(QStringLiteral("clienti.php")), {{"action", "list"}}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ApiService::setBaseUrl(m_peer.baseUrl());
        // Memory stores keep the keyring untouched; a token stored by another slot would otherwise
        // add a bearer header to these requests.
        AuthService::useStores(std::make_shared<MemoryCredentials>(), std::make_shared<MemoryPreferences>());
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected"); // the envelope, compact JSON

        // QJsonObject keeps its keys sorted, so the compact expected text lists keys
        // alphabetically, not in the order the server sent them.
        QTest::newRow("JSON object is passed on whole")
            << 200 << QByteArray("application/json") << QByteArray(R"({"success":true,"data":[1],"extra":"x"})")
            << QByteArray(R"({"data":[1],"extra":"x","success":true})");
        // A JSON object body is passed on as it is whatever the status: a 401 is not turned into a
        // network or server error.
        QTest::newRow("status plays no part for JSON: 401")
            << 401 << QByteArray("application/json; charset=utf-8")
            << QByteArray(R"({"success":false,"message":"Sesiune expirată"})")
            << QByteArray(R"({"message":"Sesiune expirată","success":false})");
        QTest::newRow("status plays no part for JSON: 400")
            << 400 << QByteArray("application/json") << QByteArray(R"({"success":false,"message":"Date lipsă"})")
            << QByteArray(R"({"message":"Date lipsă","success":false})");
        QTest::newRow("status plays no part for JSON: 409")
            << 409 << QByteArray("application/json") << QByteArray(R"({"success":false})")
            << QByteArray(R"({"success":false})");
        // JSON is recognized from the body even under a text/html header and a 500 status.
        QTest::newRow("status plays no part for JSON: 500")
            << 500 << QByteArray("text/html") << QByteArray(R"({"success":true})") << QByteArray(R"({"success":true})");
        // Leading spaces, newlines and tabs are skipped before the body is judged to be JSON.
        QTest::newRow("leading white space without JSON type")
            << 200 << QByteArray("text/plain") << QByteArray("  \n\t {\"success\":true}")
            << QByteArray(R"({"success":true})");
        // Valid JSON that is not an object becomes a failure envelope with data null and the fixed
        // decoder message.
        QTest::newRow("JSON list with plain-text type")
            << 200 << QByteArray("text/plain") << QByteArray("[1,2]")
            << QByteArray(
                   R"({"data":null,"message":"Răspuns JSON invalid: răspunsul nu este un obiect JSON","success":false})");
        QTest::newRow("number with JSON type")
            << 200 << QByteArray("application/json") << QByteArray("42")
            << QByteArray(
                   R"({"data":null,"message":"Răspuns JSON invalid: răspunsul nu este un obiect JSON","success":false})");
        // A body that is not JSON gives "Server <status>: " plus a short extract, here empty, and
        // keeps the HTTP status in "_raw_status".
        QTest::newRow("empty HTML body")
            << 502 << QByteArray("text/html") << QByteArray()
            << QByteArray(R"({"_raw_status":502,"data":null,"message":"Server 502: ","success":false})");
        // The extract collapses white space: "Not   found\n" becomes "Not found".
        QTest::newRow("no content type, plain text")
            << 404 << QByteArray() << QByteArray("Not   found\n")
            << QByteArray(R"({"_raw_status":404,"data":null,"message":"Server 404: Not found","success":false})");
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        const Envelope envelope = getOnce({.status = status, .contentType = contentType, .body = body});
        // Compares whole envelopes as compact JSON, so an extra or missing key fails the row.
        QCOMPARE(QJsonDocument(envelope.json()).toJson(QJsonDocument::Compact), expected);
    }

    void truncatedJsonGivesDecoderMessage()
    {
        const Envelope envelope = getOnce({.contentType = "application/json", .body = R"({"success":tr)"});
        QVERIFY(!envelope.success());
        QVERIFY2(envelope.message().startsWith(QStringLiteral("Răspuns JSON invalid: ")),
                 qPrintable(envelope.message()));
        // A body that looks like JSON but does not parse gets the decoder message and no
        // "_raw_status".
        QVERIFY(!envelope.json().contains(QStringLiteral("_raw_status")));
    }

    // A long HTML error page: the extract comes from its first 200 characters only, without
    // tags, and never exceeds 120 characters plus "...".
    void longHtmlPage()
    {
        // The page is padded past 5000 characters so SECRET-TAIL lies far beyond the first 200.
        QByteArray page = "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1><p>";
        while (page.size() < 5000)
            page += "upstream unavailable ";
        page += "SECRET-TAIL</p></body></html>";
        const Envelope envelope = getOnce({.status = 502, .contentType = "text/html", .body = page});
        QCOMPARE(envelope.json().value("_raw_status").toInt(), 502);
        const QString message = envelope.message();
        // Tags become spaces and runs of spaces collapse, so title and heading text are joined by
        // single spaces.
        QVERIFY(message.startsWith(QStringLiteral("Server 502: 502 Bad Gateway Bad Gateway upstream")));
        QVERIFY(message.endsWith(QStringLiteral("...")));
        // "Server 502: " is 12 characters, so the whole message is 12 + 120 + 3 = 135.
        QCOMPARE(message.size(), QStringLiteral("Server 502: ").size() + 120 + 3);
        QVERIFY(!message.contains(u'<'));
        QVERIFY(!message.contains(QStringLiteral("SECRET-TAIL")));
    }

    void shortExtract_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("extract");
        QTest::newRow("tags become spaces") << "<b>Eroare</b><i>internă</i>"
                                            << "Eroare internă";
        QTest::newRow("white space runs collapse") << "  a \n\n b\t\tc  "
                                                   << "a b c";
        // A tag with no closing ">" is not stripped and stays as text.
        QTest::newRow("a cut tag stays as text") << "text <div class=\"x"
                                                 << "text <div class=\"x";
        // 120 characters is the limit: 120 are kept whole, 121 are cut to 120 plus "...".
        QTest::newRow("exactly 120 kept whole") << QString(120, u'x') << QString(120, u'x');
        QTest::newRow("121 shortened") << QString(121, u'x') << QString(120, u'x') + "...";
        QTest::newRow("empty") << ""
                               << "";
    }

    void shortExtract()
    {
        QFETCH(QString, body);
        QFETCH(QString, extract);
        // Calls the extract function directly, without a request.
        QCOMPARE(ApiService::_scurtExtract(body), extract);
    }

    void bodyThatIsNotUtf8IsANetworkError()
    {
        const Envelope envelope =
            getOnce({.contentType = "application/json", .body = QByteArray("{\"m\":\"\xff\xfe\"}")});
        QVERIFY(!envelope.success());
        QVERIFY2(envelope.message().startsWith(QStringLiteral("Eroare rețea: ")), qPrintable(envelope.message()));
    }

    void closedPortIsANetworkError()
    {
        // Listening on port 0 gets a free port from the system; closing it right away leaves a
        // port that should refuse connections.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        const Envelope envelope = await(ApiService::post(
            QStringLiteral("http://127.0.0.1:%1/scrivela/api/clienti.php?action=add").arg(port), {{"denumire", "X"}}));
        QVERIFY(!envelope.success());
        QVERIFY2(envelope.message().startsWith(QStringLiteral("Eroare rețea: ")), qPrintable(envelope.message()));
        // A network error has data null and no "_raw_status", since no HTTP status was received.
        QVERIFY(envelope.json().value("data").isNull());
        QVERIFY(!envelope.json().contains("_raw_status"));
    }

    void connectionDroppedMidAnswerIsANetworkError()
    {
        // The peer closes the connection after 10 body bytes, so the answer arrives incomplete.
        const Envelope envelope = getOnce({.contentType = "application/json",
                                           .body = R"({"success":true,"data":[{"id":1}]})",
                                           .dropAfterBodyBytes = 10});
        QVERIFY(!envelope.success());
        QVERIFY2(envelope.message().startsWith(QStringLiteral("Eroare rețea: ")), qPrintable(envelope.message()));
    }

    // A parameter given to get replaces the one of the same name already in the address.
    void getMergesQueryParameters()
    {
        // Clears the log so the search below sees as few leftover requests as possible.
        m_peer.clear();
        // A default answer: the slot checks only the request that was sent.
        m_peer.enqueue({});
        (void)await(ApiService::get(ApiService::endpoint(QStringLiteral("contracte.php?action=list&x=1")),
                                    {{"action", "get_content"}, {"contract_id", "12"}}));
        // Qt may still resend an earlier test's request whose connection the peer dropped.
        const auto sent = std::find_if(m_peer.requests().cbegin(), m_peer.requests().cend(), [](const auto &request) {
            // The request is found by its path, not its position, because a leftover request may
            // come first.
            return request.url().path().endsWith("contracte.php");
        });
        QVERIFY(sent != m_peer.requests().cend());
        const QUrlQuery query(sent->url());
        // "action" appears only once, with the value given to get; "x" from the address is kept.
        QCOMPARE(query.allQueryItemValues("action"), QStringList{"get_content"});
        QCOMPARE(query.queryItemValue("x"), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue("contract_id"), QStringLiteral("12"));
    }

    void withoutTokenNoAuthorizationHeader()
    {
        // Logging out clears the token, so the headers hold only the Content-Type entry.
        await(AuthService::logout());
        const HttpHeaders headers = AuthService::authHeaders();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.constFirst().first, QByteArray("Content-Type"));
        QCOMPARE(headers.constFirst().second, QByteArray("application/json"));
    }
};

// Creates a QCoreApplication without a GUI and runs the slots in declaration order.
QTEST_GUILESS_MAIN(TransportTest)
#include "transport_test.moc"
