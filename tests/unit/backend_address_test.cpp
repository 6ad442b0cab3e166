// Which backend the application talks to, and that a token never travels in clear.
#include "services/backend_address.h"

#include <QtTest>

// Table-driven checks of BackendAddress::choose: each row gives the command line, the environment
// value and the stored preference, the URL expected back and whether it comes with no error.
class BackendAddressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        // The program name alone, so no --server option is present.
        const QStringList none{"scrivela"};
        // With nothing given anywhere, the built-in local address is chosen and accepted.
        QTest::newRow("default local server") << none << ""
                                              << ""
                                              << "http://127.0.0.1:8787" << true;
        QTest::newRow("preference") << none << ""
                                    << "https://srv.example.ro"
                                    << "https://srv.example.ro" << true;
        // Precedence is command line, then environment, then preference; this row and the next
        // show each level overriding those below it.
        QTest::newRow("environment over preference") << none << "http://localhost:9000"
                                                     << "https://x.ro"
                                                     << "http://localhost:9000" << true;
        QTest::newRow("command line over all")
            << QStringList{"scrivela", "--server", "http://[::1]:81"} << "https://a.ro"
            << "https://b.ro"
            << "http://[::1]:81" << true;
        QTest::newRow("command line with an equals sign")
            << QStringList{"scrivela", "--server=https://srv.example.ro:8443"} << "https://a.ro"
            << ""
            << "https://srv.example.ro:8443" << true;
        // A refused address is still returned in the URL with the error set, so the table checks
        // the URL and the error separately.
        QTest::newRow("equals sign, plain http to another host refused")
            << QStringList{"scrivela", "--server=http://192.0.2.10"} << ""
            << ""
            << "http://192.0.2.10" << false;
        // When --server appears in both forms, the later one on the command line wins whatever its
        // form.
        QTest::newRow("the last of two forms counts")
            << QStringList{"scrivela", "--server", "https://a.ro", "--server=https://b.ro"} << ""
            << ""
            << "https://b.ro" << true;
        // Unrelated options and their values around it must not be taken for the server address.
        QTest::newRow("other options around")
            << QStringList{"scrivela",     "--window-size", "800x600", "--server=http://localhost:9",
                           "--screenshot", "a.png"}
            << ""
            << ""
            << "http://localhost:9" << true;
        QTest::newRow("plain http to another host refused") << none << "http://192.0.2.10:8787"
                                                            << ""
                                                            << "http://192.0.2.10:8787" << false;
        // A host name gets the same refusal as a numeric address when the scheme is plain http.
        QTest::newRow("plain http to a name refused") << none << "http://srv.example.ro"
                                                      << ""
                                                      << "http://srv.example.ro" << false;
        // Only http and https are accepted, even for a loopback host.
        QTest::newRow("other scheme refused") << none << "ftp://127.0.0.1"
                                              << ""
                                              << "ftp://127.0.0.1" << false;
        // Text that cannot be read as an address gives an empty URL as well as an error.
        QTest::newRow("not an address") << none << "::::"
                                        << ""
                                        << "" << false;
    }

    void choice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, preference);
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        const BackendAddress::Choice choice = BackendAddress::choose(arguments, environment, preference);
        QCOMPARE(choice.url.toString(), url);
        // Accepted means exactly that the error text is empty.
        QCOMPARE(choice.error.isEmpty(), accepted);
    }
};

// Runs without a Qt application object, so choose is exercised without one.
QTEST_APPLESS_MAIN(BackendAddressTest)
#include "backend_address_test.moc"
