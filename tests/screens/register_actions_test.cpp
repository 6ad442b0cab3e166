// The registers' actions on many documents at once, against the real server: the month's PVs
// made from the monthly contracts, and the PDFs of the listed documents written into a folder,
// read back with poppler.

#include "external_tools.h"
#include "fresh_subscriber_test.h"
#include "screens/register_screens.h"
#include "services/procese_verbale_service.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

struct ContractLunar {
    QString numar;
    QString periodicitate;
    QString status;
    QString inceput;
    std::optional<QString> sfarsit;
};

int addContract(int client, std::optional<int> categorie, const ContractLunar &c)
{
    Contract contract;
    contract.clientId = client;
    contract.categorieId = categorie;
    contract.numarContract = c.numar;
    contract.titlu = QStringLiteral("Mentenanță %1").arg(c.numar);
    contract.dataInceput = c.inceput;
    contract.dataSfarsit = c.sfarsit;
    contract.tipPeriodicitate = c.periodicitate;
    contract.status = c.status;
    contract.valoareTotala = 1500;
    contract.moneda = QStringLiteral("EUR");
    return idOf(await(ContracteService::addContract(contract)));
}

int addPv(int client, const QString &numar, const QString &titlu, const QString &data,
          std::optional<int> contract = std::nullopt, std::optional<int> luna = std::nullopt)
{
    ProcesVerbal pv;
    pv.clientId = client;
    pv.contractId = contract;
    pv.numarPv = numar;
    pv.titlu = titlu;
    pv.dataPv = data;
    pv.perioadaReferintaLuna = luna;
    pv.perioadaReferintaAn = luna ? std::optional(2025) : std::nullopt;
    return idOf(await(ProceseVerbaleService::addProcesVerbal(pv)));
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

class RegisterActionsTest : public FreshSubscriberTest {
    Q_OBJECT

private Q_SLOTS:
    // GIVEN monthly contracts of every kind and a PV already made for one of them, WHEN the
    // month's PVs are generated for May, THEN each active monthly contract of May without a PV
    // gets a draft; pressed again, nothing more is made.
    void theMonthsPvsAreMadeOnce()
    {
        const int client = addClient(QStringLiteral("Acme SRL"));
        CategorieContract categorie;
        categorie.tip = QStringLiteral("Servicii");
        categorie.obiect = QStringLiteral("Mentenanță");
        const int categorieId = idOf(await(ContracteService::addCategorie(categorie)));
        const QString lunar = QStringLiteral("lunar");
        const QString activ = QStringLiteral("activ");
        const int mai = addContract(client, categorieId, {"M-1", lunar, activ, "2025-05-01", "2025-05-31"});
        const int deschis = addContract(client, std::nullopt, {"M-2", lunar, activ, "2025-01-01", std::nullopt});
        const int cuPv = addContract(client, std::nullopt, {"M-3", lunar, activ, "2025-04-15", "2025-12-31"});
        addContract(client, std::nullopt, {"M-4", lunar, "draft", "2025-05-01", std::nullopt});
        addContract(client, std::nullopt, {"M-5", "anual", activ, "2025-01-01", std::nullopt});
        addContract(client, std::nullopt, {"M-6", lunar, activ, "2025-06-01", "2025-06-30"});
        addContract(client, std::nullopt, {"M-7", lunar, activ, "2025-03-01", "2025-04-30"});
        addContract(client, std::nullopt, {"M-8", lunar, "reziliat", "2025-05-01", std::nullopt});
        addPv(client, QStringLiteral("PV-9"), QStringLiteral("Vechi"), QStringLiteral("2025-05-20"));
        addPv(client, QStringLiteral("PV-41"), QStringLiteral("Recepție"), QStringLiteral("2025-06-01"), cuPv, 5);
        // The same contract's PV of April is not May's.
        addPv(client, QStringLiteral("PV-3"), QStringLiteral("Aprilie"), QStringLiteral("2025-04-30"), mai, 4);

        ProceseVerbaleListScreenState pvs(ports());
        QCOMPARE(pvs.textGenerare(), QStringLiteral("Generează PV-urile lunii"));
        LOAD(pvs);
        m_ports.draftAnswers.enqueue(QVariantMap{});
        AND_WAIT_FOR_RELOAD(pvs, pvs._genereaza());
        const QVariantMap oferite = m_ports.drafts.constLast().initialValues();
        QCOMPARE(oferite.value("luna").toString(), QStringLiteral("5"));
        QCOMPARE(oferite.value("an").toString(), QStringLiteral("2025"));
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("2 procese verbale generate, 1 exista deja"));
        QCOMPARE(pvs.cards().rowCount(), 5);

        QList<ProcesVerbal> noi;
        for (const ProcesVerbal &pv : await(ProceseVerbaleService::getProceseVerbale())) {
            if (pv.numarPv == u"PV-42" || pv.numarPv == u"PV-43")
                noi.append(pv);
        }
        QCOMPARE(noi.size(), 2);
        std::sort(noi.begin(), noi.end(), [](const auto &a, const auto &b) { return a.numarPv < b.numarPv; });
        const QList<std::pair<int, std::optional<int>>> asteptate{{mai, categorieId}, {deschis, std::nullopt}};
        for (qsizetype i = 0; i < noi.size(); ++i) {
            const ProcesVerbal &pv = noi.at(i);
            QCOMPARE(pv.contractId, std::optional(asteptate.at(i).first));
            QCOMPARE(pv.clientId, client);
            QCOMPARE(pv.categorieId, asteptate.at(i).second);
            QCOMPARE(pv.perioadaReferintaLuna, std::optional(5));
            QCOMPARE(pv.perioadaReferintaAn, std::optional(2025));
            QCOMPARE(pv.dataPv.left(10), QStringLiteral("2025-06-10"));
            QCOMPARE(pv.titlu, QStringLiteral("Proces verbal – Mentenanță M-%1").arg(i + 1));
            QCOMPARE(pv.status, QStringLiteral("draft"));
            QCOMPARE(pv.moneda, QStringLiteral("EUR"));
            QCOMPARE(pv.valoareTotala, std::optional(1500.0));
        }

        // WHEN pressed again for the same month, THEN nothing is made.
        m_ports.draftAnswers.enqueue(QVariantMap{});
        pvs._genereaza();
        SCRIVELA_WAIT_FOR(m_ports.lastMessage().startsWith(QStringLiteral("0 ")), "the second run answered");
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("0 procese verbale generate, 3 existau deja"));
        QCOMPARE(await(ProceseVerbaleService::getProceseVerbale()).size(), 5);

        // A cancelled dialog makes nothing and says nothing.
        const qsizetype mesaje = m_ports.messages.size();
        m_ports.draftAnswers.enqueue(std::nullopt);
        pvs._genereaza();
        QCOMPARE(m_ports.messages.size(), mesaje);
    }

    // GIVEN 50 PVs with a module and two others the search leaves out, WHEN their PDFs are
    // exported, THEN the 50 listed ones are written under their export names, each readable
    // with its own number, and the progress reached every document.
    void theListedPdfsAreExported()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext");
        const QStringList numere = makePvs(50);
        ProceseVerbaleListScreenState pvs(ports());
        LOAD(pvs);
        pvs.setCautare(QStringLiteral("Recepție"));
        QCOMPARE(pvs.cards().rowCount(), 50);

        QTemporaryDir folder;
        BatchPdfExport *exportPdf = pvs.exportPdf();
        QSignalSpy progres(exportPdf, &BatchPdfExport::progresChanged);
        QSignalSpy terminat(exportPdf, &BatchPdfExport::terminat);
        QList<int> vazute;
        connect(exportPdf, &BatchPdfExport::progresChanged, this, [&] { vazute.append(exportPdf->gata()); });
        m_ports.folderAnswers.enqueue(QUrl::fromLocalFile(folder.path()));
        pvs._exportaPdf();
        QCOMPARE(m_ports.folderTitles, QStringList{QStringLiteral("Alegeți dosarul pentru PDF-uri")});
        QVERIFY(exportPdf->activ());
        QVERIFY2(QTest::qWaitFor([&] { return terminat.count() == 1; }, 120000), "the export ended");
        QVERIFY(!exportPdf->activ());
        QCOMPARE(m_ports.lastMessage(), QStringLiteral("50 PDF-uri exportate în %1").arg(folder.path()));
        QVERIFY(vazute.contains(1) && vazute.contains(25) && vazute.contains(50));
        QVERIFY(std::is_sorted(vazute.begin(), vazute.end()));

        // "1/2025" is written "PV_1_2025.pdf", as the preview's export names it.
        const auto fisier = [](QString numar) { return QStringLiteral("PV_%1.pdf").arg(numar.replace(u'/', u'_')); };
        QStringList asteptate;
        for (const QString &numar : numere)
            asteptate << fisier(numar);
        asteptate.sort();
        QCOMPARE(filesIn(folder.path()), asteptate);
        for (const QString &numar : numere) {
            const QString text = ExternalTools::pdfText(folder.filePath(fisier(numar)));
            QVERIFY2(text.contains(QStringLiteral("Recepția nr. %1 pentru Acme SRL").arg(numar)), qPrintable(text));
        }
    }

    // A cancel in the middle: what was written is whole, nothing else is there, and it says so.
    void aCancelLeavesNoPartialFile()
    {
        SCRIVELA_REQUIRE_TOOLS("pdftotext");
        makePvs(50);
        ProceseVerbaleListScreenState pvs(ports());
        LOAD(pvs);
        pvs.setCautare(QStringLiteral("Recepție"));
        QTemporaryDir folder;
        BatchPdfExport *exportPdf = pvs.exportPdf();
        QSignalSpy terminat(exportPdf, &BatchPdfExport::terminat);
        m_ports.folderAnswers.enqueue(QUrl::fromLocalFile(folder.path()));
        pvs._exportaPdf();
        SCRIVELA_WAIT_FOR(exportPdf->gata() >= 5, "five documents exported");
        exportPdf->anuleaza();
        QVERIFY2(QTest::qWaitFor([&] { return terminat.count() == 1; }, 60000), "the export ended");

        const QStringList scrise = filesIn(folder.path());
        QVERIFY2(scrise.size() >= 5 && scrise.size() < 50, qPrintable(scrise.join(u' ')));
        QCOMPARE(m_ports.lastMessage(),
                 QStringLiteral("Export anulat: %1 PDF-uri exportate din 50").arg(scrise.size()));
        for (const QString &nume : scrise) {
            QVERIFY2(nume.startsWith(u"PV_") && nume.endsWith(u".pdf"), qPrintable(nume));
            QVERIFY(ExternalTools::pdfText(folder.filePath(nume)).contains(QStringLiteral("Recepția nr.")));
        }

        // Cancelling the folder dialog starts nothing.
        m_ports.folderAnswers.enqueue(std::nullopt);
        pvs._exportaPdf();
        QVERIFY(!exportPdf->activ());
        QCOMPARE(terminat.count(), 1);
    }

private:
    // `count` PVs titled "Recepție" with one module naming their number and client, and two
    // more under another title; answers the numbers of the first.
    QStringList makePvs(int count)
    {
        const int client = addClient(QStringLiteral("Acme SRL"));
        ModulContract modul;
        modul.titlu = QStringLiteral("Recepție");
        modul.continut = QStringLiteral("Recepția nr. {{numar_pv}} pentru {{client_denumire}}.");
        const int modulId = idOf(await(ProceseVerbaleService::addModul(modul)));
        QStringList numere;
        for (int i = 1; i <= count + 2; ++i) {
            const bool listat = i <= count;
            const QString numar = QStringLiteral("%1/2025").arg(i);
            const int id = addPv(client, numar, listat ? QStringLiteral("Recepție") : QStringLiteral("Altceva"),
                                 QStringLiteral("2025-05-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            if (!await(ProceseVerbaleService::setPvModule(id, {{modulId, 0}})).success())
                return {};
            if (listat)
                numere << numar;
        }
        return numere;
    }
};

QTEST_MAIN(RegisterActionsTest)
#include "register_actions_test.moc"
