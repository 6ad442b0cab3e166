// Digital signatures on the PDFs scrivela-render writes, checked by readers we did not write:
// poppler's pdfsig and pdftotext, qpdf, and OpenSSL for what the CMS holds. The certificates
// come from a throw-away authority made with the openssl command.

#include "external_tools.h"
#include "test_authority.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Path of the renderer binary, fixed at build time; every render, countersignature and --verify
// call below runs it through ExternalTools::run.
const QString kTool = QStringLiteral(SCRIVELA_RENDER_BIN);
// The authority's password as text; it goes into password.txt for the .p12 files and must never
// appear on the renderer's stderr when a key is refused.
const QString kPassword = QString::fromUtf8(TestAuthority::password);

} // namespace

// Every slot shares one temporary folder and one authority, both made in initTestCase. Some data
// rows also reuse files that an earlier row of the same slot made (makeToken,
// makeVerifiableFiles), so those rows only run correctly in order.
class PdfSigningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Each slot runs at least one of these readers, so they are asked for before any fixture
        // is made; tools that only one slot needs are asked for in that slot.
        SCRIVELA_REQUIRE_TOOLS("openssl", "qpdf", "pdfsig", "pdftotext");
        QVERIFY(m_folder.isValid());
        // The record's client_id 3 matches the id in client.json, so the modules'
        // {{client_denumire}} placeholder resolves to that client's name, which
        // signsTheRenderedContract then reads back from the page.
        write("contract.json", R"({"id": 5, "client_id": 3, "numar_contract": "12/2025", "titlu": "Mentenanță",
            "data_inregistrare": "2025-03-01", "data_inceput": "2025-03-01"})");
        write("client.json", R"({"id": 3, "denumire": "SC Alfa SRL", "adresa": "Str. Mare 1", "judet": "Cluj"})");
        write("modules.json",
              R"([{"modul_id": 1, "titlu": "Părți", "continut": "Între {{client_denumire}} și noi."}])");
        // Both password files end with a newline, so the two rows of refusesAKeyItCannotUse differ
        // only in the password itself.
        write("password.txt", kPassword.toUtf8() + '\n');
        write("wrong-password.txt", "altceva\n");
        // The authority has to exist before it can issue anything; each issue call returns a
        // non-empty result on success and leaves the reason in error() otherwise.
        QVERIFY2(m_authority.create(), qPrintable(m_authority.error()));
        QVERIFY2(!m_authority.issue("supplier", "Ana Ștefănescu").isEmpty(), qPrintable(m_authority.error()));
        QVERIFY2(!m_authority.issue("beneficiary", "Ion Popa").isEmpty(), qPrintable(m_authority.error()));
        // Validity from 1 January to 1 February 2020, so signing with it is refused with the end
        // date written as 01.02.2020.
        QVERIFY2(!m_authority.issue("expired", "Ana Ștefănescu", "20200101000000Z", "20200201000000Z").isEmpty(),
                 qPrintable(m_authority.error()));
        // openssl ts will not sign replies with a key whose certificate lacks this critical
        // extended key usage.
        const QStringList timeStamping{"extendedKeyUsage=critical,timeStamping"}; // what openssl ts asks of its key
        // Valid from 2024 to 2099 so that it covers the day the test runs; the tsa.cnf written in
        // aTimeStampAuthorityDatesTheSignature points at its .pem and .key.
        QVERIFY2(!m_authority.issue("tsa", "Scrivela Test TSA", "20240101000000Z", "20991231000000Z", timeStamping)
                      .isEmpty(),
                 qPrintable(m_authority.error()));
    }

    // GIVEN a contract rendered with the supplier's key WHEN readers open it THEN the signature
    // is valid over the whole file, the text still reads, and the CMS is CAdES with its chain.
    void signsTheRenderedContract()
    {
        const QString pdf = path("signed.pdf");
        const ExternalTools::Outcome render = renderSigned(pdf, "supplier", "password.txt");
        QVERIFY2(render.exitCode == 0, render.err.constData());
        // The renderer reports the signer's common name on stdout when the signature succeeds.
        QVERIFY(QString::fromUtf8(render.out).contains(u"semnat de Ana Ștefănescu"));

        const QString report = signatureReport(pdf);
        // Exactly one valid signature: the file is signed once, not once per output pass.
        QCOMPARE(report.count(QStringLiteral("Signature is Valid")), 1);
        QVERIFY2(report.contains(u"Signer Certificate Common Name: Ana Ștefănescu"), qPrintable(report));
        QVERIFY(report.contains(u"Signing Hash Algorithm: SHA-256"));
        QVERIFY(report.contains(u"Signature Type: ETSI.CAdES.detached"));
        // pdfsig prints this only when the signature's byte range reaches the end of the file.
        QVERIFY(report.contains(u"Total document signed"));

        const QString text = ExternalTools::pdfText(pdf);
        QVERIFY(text.contains(u"Contract prestări servicii informatice"));
        QVERIFY(text.contains(u"Între SC Alfa SRL și noi."));
        // The visible signature lies on the supplier's side of the signature block, the left.
        const QString left = crop(pdf, 0);
        QVERIFY2(left.contains(u"Semnat digital de Ana Ștefănescu"), qPrintable(left));
        QVERIFY(!crop(pdf, 1).contains(u"Semnat digital"));

        // Structural check of the xref, the streams and the objects, independent of poppler.
        const ExternalTools::Outcome check = ExternalTools::run("qpdf", {"--check", pdf});
        QVERIFY2(check.exitCode == 0, check.out.constData());

        // The CMS is cut out of /Contents and written as DER so that the openssl commands can read
        // it from a file.
        const QString cms = path("signature.der");
        QFile der(cms);
        QVERIFY(der.open(QIODevice::WriteOnly));
        der.write(signatureContents(readAll(pdf)));
        der.close();
        const QString attributes = QString::fromUtf8(
            ExternalTools::run("openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", cms}).out);
        // The signing-certificate-v2 signed attribute is what sets a CAdES signature apart from a
        // plain CMS one.
        QVERIFY2(attributes.contains(u"id-smime-aa-signingCertificateV2"), qPrintable(attributes));
        const QString certificates = QString::fromUtf8(
            ExternalTools::run("openssl", {"pkcs7", "-print_certs", "-inform", "DER", "-in", cms, "-noout"}).out);
        // Two certificates, the signer's and the test CA's, so the CMS carries the whole chain up
        // to the root.
        QCOMPARE(certificates.count(QStringLiteral("subject=")), 2);
        QVERIFY(certificates.contains(u"subject=CN = Scrivela Test CA"));
    }

    // One byte of the signed content changed afterwards breaks the signature.
    void aChangedByteBreaksTheSignature()
    {
        const QString pdf = path("tampered.pdf");
        const ExternalTools::Outcome render = renderSigned(pdf, "supplier", "password.txt");
        QVERIFY2(render.exitCode == 0, render.err.constData());
        QByteArray bytes = readAll(pdf);
        // "/Creator (" is 10 bytes long, so at lands on the S of Scrivela; if the name is missing,
        // indexOf gives -1, at is 9, and the next check fails.
        const qsizetype at = bytes.indexOf("/Creator (Scrivela)") + 10;
        QVERIFY(at > 10);
        // The Info dictionary sits inside the signed byte range, so this one byte alone has to
        // change the digest.
        bytes[at] = 'Z';
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const QString report = signatureReport(pdf);
        // This line shows that pdfsig still found and checked the signature, so the missing
        // "Valid" below means a failed check and not an unreadable file.
        QVERIFY2(report.contains(u"Signature Validation:"), qPrintable(report));
        QVERIFY2(!report.contains(u"Signature is Valid"), qPrintable(report));
    }

    // Each row names a certificate issued in initTestCase, a password file, and the Romanian
    // message the refusal must contain.
    void refusesAKeyItCannotUse_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("passwordFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "supplier"
                                        << "wrong-password.txt"
                                        << "parola certificatului este greșită";
        QTest::newRow("expired certificate") << "expired"
                                             << "password.txt"
                                             << "certificatul a expirat la 01.02.2020";
    }

    // Nothing is written, not even the Word file asked for beside the PDF.
    void refusesAKeyItCannotUse()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, passwordFile);
        QFETCH(QString, message);
        const QString pdf = path("refused.pdf");
        const QString docx = path("refused.docx");
        // A Word output is also asked for, so the test can show that a refused key stops every
        // output and not only the PDF.
        const ExternalTools::Outcome render = renderSigned(pdf, certificate, passwordFile, {"--docx", docx});
        QCOMPARE(render.exitCode, 1);
        QVERIFY2(QString::fromUtf8(render.err).contains(message), render.err.constData());
        // The error text must not echo the password it was given.
        QVERIFY(!render.err.contains(kPassword.toUtf8()));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!QFile::exists(docx));
    }

    // The beneficiary countersigns the supplier's signed contract: an incremental update, after
    // which both signatures are valid and only the second covers the whole file.
    void countersignsKeepingTheFirstSignature()
    {
        const QString first = path("first.pdf");
        const QString both = path("both.pdf");
        // --sign-pdf takes an already signed file and writes a countersigned copy to --pdf,
        // leaving the input untouched.
        QCOMPARE(renderSigned(first, "supplier", "password.txt").exitCode, 0);
        const ExternalTools::Outcome countersign =
            ExternalTools::run(kTool, {"--sign-pdf", first, "--pdf", both, "--sign-p12",
                                       m_authority.path("beneficiary.p12"), "--sign-pass-file", path("password.txt")});
        QVERIFY2(countersign.exitCode == 0, countersign.err.constData());
        // An incremental update: the countersigned file begins with every byte of the first one
        // and only adds to it.
        QVERIFY(readAll(both).startsWith(readAll(first)));

        const QString report = signatureReport(both);
        QCOMPARE(report.count(QStringLiteral("Signature is Valid")), 2);
        QVERIFY(report.contains(u"Common Name: Ana Ștefănescu"));
        QVERIFY(report.contains(u"Common Name: Ion Popa"));
        // Only the beneficiary's range reaches the end; the supplier's range ends where the first
        // version ended.
        QCOMPARE(report.count(QStringLiteral("Total document signed")), 1);
        QCOMPARE(ExternalTools::run("qpdf", {"--check", both}).exitCode, 0);
    }

    // The row's message tells the slot which way to go: text starting with "semnat" means success,
    // anything else is the refusal expected on stderr.
    void signsWithAKeyOnAToken_data()
    {
        QTest::addColumn<QString>("pinFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("right PIN") << "pin.txt"
                                   << "semnat de Ana Ștefănescu";
        QTest::newRow("wrong PIN") << "wrong-pin.txt"
                                   << "PIN-ul tokenului este greșit";
    }

    // The supplier's key and certificate on a SoftHSM token made here: the token signs (the key
    // never leaves it) and the signature is valid; a wrong PIN is refused and nothing is written.
    void signsWithAKeyOnAToken()
    {
        // These are needed only to build the token; the renderer itself is given nothing but the
        // module path and a PIN file.
        SCRIVELA_REQUIRE_TOOLS("softhsm2-util", "pkcs11-tool");
        QFETCH(QString, pinFile);
        QFETCH(QString, message);
        const QString module = softHsmModule();
        QVERIFY2(!module.isEmpty(), "the SoftHSM module is not installed");
        // makeToken checks with QVERIFY inside itself, and a failure there returns only from that
        // function, so the slot stops here by looking at the test's state.
        makeToken(module);
        if (QTest::currentTestFailed())
            return;
        // One file per row, named from the PIN file, so the two rows never overwrite each other's
        // output.
        const QString pdf = path("token-" + pinFile + ".pdf");
        const ExternalTools::Outcome render =
            ExternalTools::run(kTool, {"--kind", "contract", "--record", path("contract.json"), "--client",
                                       path("client.json"), "--modules", path("modules.json"), "--pdf", pdf,
                                       "--sign-pkcs11", module, "--sign-pin-file", path(pinFile)});
        // Success row: one valid signature by the supplier's certificate covering the whole file,
        // although the key never left the token.
        if (message.startsWith(u"semnat")) {
            QVERIFY2(render.exitCode == 0, render.err.constData());
            QVERIFY(QString::fromUtf8(render.out).contains(message));
            const QString report = signatureReport(pdf);
            QCOMPARE(report.count(QStringLiteral("Signature is Valid")), 1);
            QVERIFY(report.contains(u"Signer Certificate Common Name: Ana Ștefănescu"));
            QVERIFY(report.contains(u"Total document signed"));
        } else {
            QCOMPARE(render.exitCode, 1);
            QVERIFY2(QString::fromUtf8(render.err).contains(message), render.err.constData());
            QVERIFY(!QFile::exists(pdf));
        }
    }

    // With a time-stamp authority (openssl ts behind an HTTP responder on loopback) the
    // signature carries its token (PAdES B-T), which pdfsig and --verify report; without one,
    // --verify says B-B (verifyReportsEachSignature).
    void aTimeStampAuthorityDatesTheSignature()
    {
        SCRIVELA_REQUIRE_TOOLS("python3");
        // Configuration for openssl ts -reply: serial file, signing certificate and key, the CA
        // certificates sent with the reply, SHA-256 throughout, and an accuracy of one second.
        write("tsa.cnf", "[tsa]\ndefault_tsa=local\n[local]\nserial=" + path("tsa-serial").toUtf8() + "\nsigner_cert=" +
                             m_authority.path("tsa.pem").toUtf8() + "\ncerts=" + m_authority.path("ca.pem").toUtf8() +
                             "\nsigner_key=" + m_authority.path("tsa.key").toUtf8() +
                             "\nsigner_digest=sha256\ndefault_policy=1.2.3.4.1\ndigests=sha256\n"
                             "accuracy=secs:1\ness_cert_id_alg=sha256\n");
        // openssl ts reads the next serial from this file and writes back the incremented value
        // after each reply.
        write("tsa-serial", "01\n");
        // A loopback HTTP responder on a port the system picks: each POST body is saved as
        // query.tsq, answered by openssl ts -reply, and returned with the timestamp-reply content
        // type. It prints the port first and flushes, so the test can read the port before the
        // server blocks in serve_forever.
        write("tsa.py", R"(import http.server, subprocess, sys
folder = sys.argv[1]
class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        with open(folder + '/query.tsq', 'wb') as query:
            query.write(self.rfile.read(int(self.headers['Content-Length'])))
        subprocess.run(['openssl', 'ts', '-reply', '-config', folder + '/tsa.cnf', '-queryfile',
                        folder + '/query.tsq', '-out', folder + '/reply.tsr'], check=True, capture_output=True)
        reply = open(folder + '/reply.tsr', 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def log_message(self, *arguments):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Authority)
print(server.server_address[1], flush=True)
server.serve_forever()
)");
        QProcess authority;
        authority.start(QStringLiteral("python3"), {path("tsa.py"), m_folder.path()});
        // Up to 10 s for the port line; without it there is no URL to give the renderer.
        QVERIFY(authority.waitForReadyRead(10000));
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(authority.readLine().trimmed());

        const QString pdf = path("stamped.pdf");
        const ExternalTools::Outcome render = renderSigned(pdf, "supplier", "password.txt", {"--tsa", url});
        QVERIFY2(render.exitCode == 0, render.err.constData());
        const QString report = signatureReport(pdf);
        QVERIFY2(report.contains(u"Signature is Valid"), qPrintable(report));

        const QString cms = path("stamped.der");
        write("stamped.der", signatureContents(readAll(pdf)));
        const QString attributes = QString::fromUtf8(
            ExternalTools::run("openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", cms}).out);
        // The time-stamp token travels as an unsigned attribute of the signer info, which is what
        // makes the signature PAdES B-T.
        QVERIFY2(attributes.contains(u"id-smime-aa-timeStampToken"), qPrintable(attributes));

        // Only the test CA is trusted, which lets --verify judge both the signature and the stamp
        // as valid and exit with 0.
        const ExternalTools::Outcome verify =
            ExternalTools::run(kTool, {"--verify", pdf, "--trust", m_authority.path("ca.pem")});
        QCOMPARE(verify.exitCode, 0);
        // The stamp time is printed as dd.MM.yyyy hh:mm:ss in UTC; only its shape is checked,
        // because the TSA gives the time of the run.
        static const QRegularExpression stamped(QStringLiteral(
            ", marcă temporală \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d UTC \\(PAdES B-T\\) — VALIDĂ"));
        QVERIFY2(stamped.match(QString::fromUtf8(verify.out)).hasMatch(), verify.out.constData());

        // An authority that cannot be reached leaves no file.
        authority.kill();
        authority.waitForFinished();
        const QString refused = path("unstamped.pdf");
        const ExternalTools::Outcome down = renderSigned(refused, "supplier", "password.txt", {"--tsa", url});
        QCOMPARE(down.exitCode, 1);
        QVERIFY2(
            QString::fromUtf8(down.err).contains(QStringLiteral("marca temporală nu a putut fi obținută de la ") + url),
            down.err.constData());
        QVERIFY(!QFile::exists(refused));
    }

    // Each row is a file made from the supplier's signed contract; the pattern of each line of
    // the report, one per signature, with {azi} for today's date and {semnat} for the size of
    // the contract as first signed.
    void verifyReportsEachSignature_data()
    {
        // file is a name inside the test folder; the expected exit code and one regular expression
        // per report line come with it.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("trustTestAuthority");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        // Signature 1 is always the supplier's; \S+ takes the zone word after the time, and the
        // dash ends the prefix that each row completes with its verdict.
        const QString supplier =
            QStringLiteral("^Semnătura 1: Ana Ștefănescu, semnată la {azi} \\d\\d:\\d\\d:\\d\\d \\S+, fără marcă "
                           "temporală \\(PAdES B-B\\) — ");
        const QString beneficiary =
            QStringLiteral("^Semnătura 2: Ion Popa, semnată la {azi} \\d\\d:\\d\\d:\\d\\d \\S+, fără marcă "
                           "temporală \\(PAdES B-B\\) — ");
        const QString wholeFile = QStringLiteral("octeții semnați sunt intacți \\(tot fișierul\\)");
        // In the countersigned file the first signature covers only the first version, which is
        // exactly as many bytes as verify-signed.pdf holds.
        const QString firstVersion = QStringLiteral(
            "octeții semnați sunt intacți \\(primii {semnat} octeți; restul a fost adăugat după semnare\\)");
        const QString changed = QStringLiteral("octeții semnați au fost modificați după semnare");
        const QString trusted = QStringLiteral("; certificatul duce la o autoritate de încredere$");
        QTest::newRow("signed contract, test authority trusted")
            << "verify-signed.pdf" << true << 0 << QStringList{supplier + "VALIDĂ: " + wholeFile + trusted};
        // Without --trust the chain ends at the test CA, which the system roots do not include, so
        // intact bytes alone still give NEVALIDĂ and exit code 1.
        QTest::newRow("signed contract, system roots only")
            << "verify-signed.pdf" << false << 1
            << QStringList{supplier + "NEVALIDĂ: " + wholeFile +
                           "; certificatul nu duce la o autoritate de încredere \\(lanțul se oprește la „Scrivela "
                           "Test CA”\\)$"};
        QTest::newRow("one byte changed")
            << "verify-changed.pdf" << true << 1 << QStringList{supplier + "NEVALIDĂ: " + changed + trusted};
        // "% completat\n" is 12 bytes, the count the report must give for the unsigned tail.
        QTest::newRow("bytes added after signing")
            << "verify-appended.pdf" << true << 1
            << QStringList{supplier + "NEVALIDĂ: după ultima semnătură au fost adăugați 12 octeți nesemnați" + trusted};
        QTest::newRow("countersigned") << "verify-countersigned.pdf" << true << 0
                                       << QStringList{supplier + "VALIDĂ: " + firstVersion + trusted,
                                                      beneficiary + "VALIDĂ: " + wholeFile + trusted};
        // Both byte ranges include the first version's Info dictionary, so one changed byte there
        // breaks both signatures.
        QTest::newRow("countersigned, first version changed")
            << "verify-countersigned-changed.pdf" << true << 1
            << QStringList{supplier + "NEVALIDĂ: " + changed + trusted, beneficiary + "NEVALIDĂ: " + changed + trusted};
        // An unsigned file gives a single line naming it, with no per-signature lines.
        QTest::newRow("never signed") << "verify-unsigned.pdf" << true << 1
                                      << QStringList{"^Fișierul .*verify-unsigned\\.pdf nu are semnături digitale$"};
    }

    // --verify names each signer with the time, says whether the signed bytes are intact and the
    // certificate trusted, and succeeds only when every signature is both.
    void verifyReportsEachSignature()
    {
        QFETCH(QString, file);
        QFETCH(bool, trustTestAuthority);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        // Built on the first row only; a failure there leaves the files missing, so the slot stops
        // instead of comparing reports of absent files.
        makeVerifiableFiles();
        if (QTest::currentTestFailed())
            return;

        QStringList arguments{"--verify", path(file)};
        if (trustTestAuthority)
            arguments << "--trust" << m_authority.path("ca.pem");
        const ExternalTools::Outcome verify = ExternalTools::run(kTool, arguments);
        // SkipEmptyParts drops the empty piece after the final newline, so the line count equals
        // the number of signatures.
        const QStringList report = QString::fromUtf8(verify.out).split(u'\n', Qt::SkipEmptyParts);
        // Even a failed verification writes its verdict to stdout and keeps stderr empty.
        QVERIFY2(verify.err.isEmpty(), verify.err.constData());
        QCOMPARE(verify.exitCode, exitCode);
        QCOMPARE(report.size(), lines.size());
        // Today's date in the report's dd.MM.yyyy form, with its dots escaped so they match only
        // dots.
        const QString today = QRegularExpression::escape(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // The {semnat} value: the size in bytes of the first signed version.
        const QString firstSigned = QString::number(QFileInfo(path("verify-signed.pdf")).size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The row's pattern is copied before the placeholders are replaced, because
            // QString::replace changes the string it is called on.
            const QRegularExpression line(QString(lines[i])
                                              .replace(QStringLiteral("{azi}"), today)
                                              .replace(QStringLiteral("{semnat}"), firstSigned));
            QVERIFY2(line.match(report[i]).hasMatch(),
                     qPrintable(report[i] + QStringLiteral("\n  !~ ") + line.pattern()));
        }
    }

private:
    // Every file of the test lives in the one temporary folder.
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // The first of three fixed install paths of the SoftHSM module that exists; an empty string
    // when none does, which signsWithAKeyOnAToken reports as its own failure.
    static QString softHsmModule()
    {
        for (const char *candidate :
             {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so",
              "/usr/local/lib/softhsm/libsofthsm2.so"}) {
            if (QFile::exists(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        }
        return {};
    }

    // A SoftHSM token of the test's own (its configuration in the test's folder) holding the
    // supplier's key and certificate, made on the first row.
    void makeToken(const QString &module) const
    {
        // Set on every call, before the early return, so the renderer started by each row finds
        // the same token configuration.
        qputenv("SOFTHSM2_CONF", path("softhsm2.conf").toLocal8Bit());
        // pin.txt is written last, so its presence means that an earlier row finished building the
        // token.
        if (QFile::exists(path("pin.txt")))
            return;
        QVERIFY(QDir().mkpath(path("tokens")));
        // Tokens are kept in the test folder with the file backend, so nothing outside the folder
        // is touched.
        write("softhsm2.conf", "directories.tokendir = " + path("tokens").toUtf8() + "\nobjectstore.backend = file\n");
        // QVERIFY inside the lambda returns only from the lambda; later steps still run after a
        // failure, and the caller notices it through the test's failed state.
        const auto run = [](const char *program, const QStringList &arguments) {
            const ExternalTools::Outcome outcome = ExternalTools::run(QString::fromLatin1(program), arguments);
            QVERIFY2(outcome.exitCode == 0, (outcome.out + outcome.err).constData());
        };
        // Token labelled scrivela, with user PIN 1234 and security-officer PIN 5678.
        run("softhsm2-util", {"--init-token", "--free", "--label", "scrivela", "--pin", "1234", "--so-pin", "5678"});
        // softhsm2-util --import takes an unencrypted PKCS#8 key, hence the conversion from the
        // authority's key file.
        run("openssl",
            {"pkcs8", "-topk8", "-nocrypt", "-in", m_authority.path("supplier.key"), "-out", path("supplier.pk8")});
        // The key and the certificate get the same id 01 and label, which is how they are paired
        // on the token.
        run("softhsm2-util", {"--import", path("supplier.pk8"), "--token", "scrivela", "--label", "semnatura", "--id",
                              "01", "--pin", "1234"});
        // pkcs11-tool writes certificate objects from DER, so the PEM is converted first.
        run("openssl",
            {"x509", "-in", m_authority.path("supplier.pem"), "-outform", "DER", "-out", path("supplier.der")});
        run("pkcs11-tool", {"--module", module, "--login", "--pin", "1234", "--write-object", path("supplier.der"),
                            "--type", "cert", "--id", "01", "--label", "semnatura"});
        // The PIN files are written only after every step above has run; 9999 differs from the
        // user PIN 1234.
        write("wrong-pin.txt", "9999\n");
        write("pin.txt", "1234\n");
    }

    // The files verifyReportsEachSignature reads, made on its first row.
    void makeVerifiableFiles() const
    {
        const QString signedPdf = path("verify-signed.pdf");
        // verify-signed.pdf is written first, so its presence means a previous row already made
        // every file.
        if (QFile::exists(signedPdf))
            return;
        const QString countersigned = path("verify-countersigned.pdf");
        // The countersigned copy is made from this signed contract, so its first signature covers
        // exactly verify-signed.pdf.
        QCOMPARE(renderSigned(signedPdf, "supplier", "password.txt").exitCode, 0);
        QCOMPARE(
            ExternalTools::run(kTool, {"--sign-pdf", signedPdf, "--pdf", countersigned, "--sign-p12",
                                       m_authority.path("beneficiary.p12"), "--sign-pass-file", path("password.txt")})
                .exitCode,
            0);
        // Each changed file keeps its length and differs from its source in a single byte.
        write("verify-changed.pdf", withOneByteChanged(readAll(signedPdf)));
        write("verify-countersigned-changed.pdf", withOneByteChanged(readAll(countersigned)));
        // Bytes added after the last signature, outside every byte range.
        write("verify-appended.pdf", readAll(signedPdf) + "% completat\n");
        // The same contract rendered with no signing options, for the never-signed row.
        QCOMPARE(ExternalTools::run(kTool, {"--kind", "contract", "--record", path("contract.json"), "--modules",
                                            path("modules.json"), "--pdf", path("verify-unsigned.pdf")})
                     .exitCode,
                 0);
    }

    // The document's producer name, written in its first version, with one letter changed; an
    // empty file when there is no such name.
    static QByteArray withOneByteChanged(QByteArray pdf)
    {
        // indexOf finds the first occurrence, which in a countersigned file belongs to the first
        // version and so lies inside both signatures' ranges.
        const qsizetype at = pdf.indexOf("/Creator (Scrivela)");
        // An empty result makes the verify rows that read this file fail rather than test an
        // unchanged copy.
        if (at < 0)
            return {};
        // at + 10 steps over "/Creator (" to the S, as in aChangedByteBreaksTheSignature.
        pdf[at + 10] = 'Z';
        return pdf;
    }

    // Writes into the test folder; a failed open ends the calling function through QVERIFY, and
    // the file is closed when it goes out of scope.
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An empty array when the file cannot be opened, which makes the comparisons that use it fail.
    static QByteArray readAll(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Renders the fixture contract and signs it with the authority's <certificate>.p12 and the
    // given password file; more is appended last, for --docx or --tsa.
    ExternalTools::Outcome renderSigned(const QString &pdf, const QString &certificate, const QString &passwordFile,
                                        const QStringList &more = {}) const
    {
        return ExternalTools::run(kTool, QStringList{"--kind", "contract", "--record", path("contract.json"),
                                                     "--client", path("client.json"), "--modules", path("modules.json"),
                                                     "--pdf", pdf, "--sign-p12", m_authority.path(certificate + ".p12"),
                                                     "--sign-pass-file", path(passwordFile)} +
                                             more);
    }

    // pdfsig's stdout only; its exit code is not checked, so a broken signature still yields a
    // report to search.
    static QString signatureReport(const QString &pdf)
    {
        return QString::fromUtf8(ExternalTools::run("pdfsig", {pdf}).out);
    }

    // The text of the page's left (0) or right (1) half of A4.
    static QString crop(const QString &pdf, int half)
    {
        // Regions in points on a 595 × 842 page: half 0 runs from x 0 over 297 pt, half 1 from x
        // 298; simplified() joins the lines into one string.
        return QString::fromUtf8(ExternalTools::run("pdftotext", {"-enc", "UTF-8", "-x", QString::number(half * 298),
                                                                  "-y", "0", "-W", "297", "-H", "842", pdf, "-"})
                                     .out)
            .simplified();
    }

    // The CMS bytes of the file's first signature.
    static QByteArray signatureContents(const QByteArray &pdf)
    {
        // Only uppercase hex matches; the first match, earliest in the file, is the first
        // signature's /Contents.
        static const QRegularExpression contents(QStringLiteral("/Contents <([0-9A-F]+)>"));
        // fromLatin1 maps each byte to one character, so the match position cannot shift on
        // non-UTF-8 bytes.
        return QByteArray::fromHex(contents.match(QString::fromLatin1(pdf)).captured(1).toLatin1());
    }

    // Removed with everything in it when the test object is destroyed.
    QTemporaryDir m_folder;
    TestAuthority m_authority;
};

QTEST_GUILESS_MAIN(PdfSigningTest)
#include "pdf_signing_test.moc"
