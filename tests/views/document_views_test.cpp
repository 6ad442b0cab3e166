// The detail and preview pages load offscreen with their bindings resolved, against the real
// server: the tabs switch, a module is attached through the list dialog, dragging reorders,
// and a section typed into and saved comes back from the server.
#include "app_on_server.h"
#include "await.h"
#include "test_server.h"
#include "view_harness.h"

#include <QStyleHints>

#include "models/adresa.h"
#include "models/edited_text.h"
#include "models/proces_verbal.h"
#include "screens/register_state.h"
#include "services/adrese_service.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "services/procese_verbale_service.h"

namespace {

QString json(const QVariant &value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// A window with one page of the module and the shell's dialog host.
QByteArray windowWith(const QString &page, const QVariantMap &properties)
{
    QStringList assignments;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        assignments.append(it.key() + QStringLiteral(": ") + json(it.value()));
    return QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        import Scrivela
        ApplicationWindow { width: 1000; height: 1100; %1 { anchors.fill: parent; %2 } DialogHost {} })")
        .arg(page, assignments.join(QStringLiteral("; ")))
        .toUtf8();
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class DocumentViewsTest : public QObject {
    Q_OBJECT

    ViewHarness m_harness;
    std::unique_ptr<TestServer> m_server;
    QVariantMap m_client;
    QVariantMap m_contract;
    QVariantMap m_pv;
    QVariantMap m_adresa;

    static int idOf(const Envelope &answer) { return idNou(answer).value_or(0); }

    QQuickWindow *show(const QString &page, const QVariantMap &properties, const QString &busy)
    {
        return m_harness.loadSettled(windowWith(page, properties), busy);
    }

    static QStringList moduleTitles(QQuickWindow *window)
    {
        QStringList titles;
        for (int i = 0;; ++i) {
            QQuickItem *card = ViewHarness::find(window, QStringLiteral("modul_") + QString::number(i));
            if (!card)
                return titles;
            titles.append(ViewHarness::accessibleName(card));
        }
    }

    static QStringList storedTitles(int contractId)
    {
        QStringList titles;
        const QJsonArray modules = await(ContracteService::getContractModule(contractId)).data().toArray();
        for (const QJsonValue entry : modules)
            titles.append(entry.toObject().value(QStringLiteral("titlu")).toString());
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
        AppOnServer::connect(*m_server);
        QVERIFY(AppOnServer::logInNewAccount(*m_server, QStringLiteral("detalii@firma.ro")));

        Client client;
        client.denumire = QStringLiteral("Acme SRL");
        client.id = idOf(await(ContracteService::addClient(client)));
        m_client = client.toJson().toObject().toVariantMap();

        QList<ModulOrdine> order;
        for (const QString &titlu : {QStringLiteral("Părțile"), QStringLiteral("Obiectul"), QStringLiteral("Durata")}) {
            const int id =
                idOf(await(ContracteService::addModul({.titlu = titlu,
                                                       .continut = titlu + QStringLiteral(" cu {{client_denumire}}"),
                                                       .ordine = int(order.size())})));
            order.append({id, int(order.size())});
        }
        Contract c;
        c.clientId = *client.id;
        c.numarContract = QStringLiteral("125");
        c.titlu = QStringLiteral("Mentenanță");
        c.dataInceput = QStringLiteral("2025-01-31");
        c.id = idOf(await(ContracteService::addContract(c)));
        QVERIFY(await(ContracteService::setContractModule(*c.id, order)).success());
        m_contract = c.toDisplayJson().toVariantMap();

        ProcesVerbal pv;
        pv.clientId = *client.id;
        pv.numarPv = QStringLiteral("45");
        pv.titlu = QStringLiteral("Recepție");
        pv.dataPv = QStringLiteral("2025-02-28");
        pv.id = idOf(await(ProceseVerbaleService::addProcesVerbal(pv)));
        QVERIFY(await(ProceseVerbaleService::addModul(
                          {.titlu = QStringLiteral("Constatări"), .continut = QStringLiteral("Totul funcționează.")}))
                    .success());
        m_pv = pv.toDisplayJson().toVariantMap();

        Adresa a;
        a.numarAdresa = QStringLiteral("12");
        a.subiect = QStringLiteral("Notificare");
        a.dataAdresa = QStringLiteral("2025-03-01");
        a.destinatar = QStringLiteral("Primăria Florești");
        a.id = idOf(await(AdreseService::addAdresa(a)));
        m_adresa = a.toDisplayJson().toVariantMap();
    }

    void cleanup()
    {
        const QStringList warnings = m_harness.takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void detailPagesLoadAndSwitchTabs_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("previewName");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("modules");
        const QStringList two{"Detalii", "Module"};
        QTest::newRow("contract") << "ContractDetailScreen"
                                  << "contract"
                                  << "Mentenanță"
                                  << "Vizionare contract" << QStringList({"Detalii", "Module", "Documente"}) << 3;
        QTest::newRow("pv") << "ProcesVerbalDetailScreen"
                            << "pv"
                            << "Recepție"
                            << "Vizionare PV" << two << 0;
        QTest::newRow("adresa") << "AdresaDetailScreen"
                                << "adresa"
                                << "Notificare"
                                << "Vizionare adresă" << two << 0;
    }
    void detailPagesLoadAndSwitchTabs()
    {
        QFETCH(QString, page);
        QFETCH(QString, argument);
        QFETCH(QString, title);
        QFETCH(QString, previewName);
        QFETCH(QStringList, tabs);
        QFETCH(int, modules);
        const QVariantMap record = argument == "contract" ? m_contract : argument == "pv" ? m_pv : m_adresa;
        QQuickWindow *window = m_harness.load(windowWith(page, {{argument, record}}));
        QVERIFY(window);
        QCOMPARE(textOf(ViewHarness::find(window, "pageTitle")), title);
        QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, "previewButton")), previewName);
        QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, "editButton")), QStringLiteral("Editează"));
        for (const QString &tab : tabs)
            QVERIFY2(ViewHarness::find(window, "tab_" + tab), qPrintable(tab));
        QCOMPARE(ViewHarness::find(window, "tab_Documente") != nullptr, tabs.size() == 3);

        QQuickItem *rows = ViewHarness::find(window, "detailRows");
        QVERIFY(rows->isVisible());
        ViewHarness::click(ViewHarness::find(window, "tab_Module"));
        QTRY_VERIFY(!rows->isVisible());
        QTRY_COMPARE(moduleTitles(window).size(), modules);
        QTRY_COMPARE(ViewHarness::find(window, "noModules")->isVisible(), modules == 0);
        if (modules > 0)
            QCOMPARE(textOf(ViewHarness::find(window, "moduleCount")), QString::number(modules) + " module");
    }

    void aModuleIsAttachedThroughTheListDialog()
    {
        QQuickWindow *window = m_harness.load(windowWith("ProcesVerbalDetailScreen", {{"pv", m_pv}}));
        QVERIFY(window);
        ViewHarness::click(ViewHarness::find(window, "tab_Module"));
        QQuickItem *add = ViewHarness::find(window, "addModuleButton");
        QTRY_VERIFY(add->isEnabled());
        ViewHarness::click(add);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = ViewHarness::find(window, "choice_0")) && entry->isVisible());
        QTest::qWait(300); // the opening transition
        QCOMPARE(ViewHarness::accessibleName(entry), QStringLiteral("Constatări"));
        ViewHarness::click(entry);
        QTRY_COMPARE(moduleTitles(window), QStringList({"Constatări"}));
        QCOMPARE(await(ProceseVerbaleService::getPvModule(m_pv.value("id").toInt())).data().toArray().size(), 1);
    }

    void draggingAModuleReordersItOnTheServer()
    {
        const int contractId = m_contract.value("id").toInt();
        QQuickWindow *window = m_harness.load(windowWith("ContractDetailScreen", {{"contract", m_contract}}));
        QVERIFY(window);
        ViewHarness::click(ViewHarness::find(window, "tab_Module"));
        QTRY_COMPARE(moduleTitles(window).size(), 3);
        const QStringList before = moduleTitles(window);
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);

        QQuickItem *handle = ViewHarness::find(ViewHarness::find(window, "modul_0"), "dragHandle");
        const QPoint start = centreOf(handle);
        const QPoint target = centreOf(ViewHarness::find(window, "modul_2"));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(window, QPoint(start.x(), start.y() + (target.y() - start.y()) * step / 20), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(start.x(), target.y()), 10);

        const QStringList after{before.at(1), before.at(2), before.at(0)};
        QTRY_COMPARE(moduleTitles(window), after);
        QTRY_COMPARE(storedTitles(contractId), after);
    }

    void typingInASectionAndSavingRoundTrips()
    {
        const int contractId = m_contract.value("id").toInt();
        const QVariantList module =
            await(ContracteService::getContractModule(contractId)).data().toArray().toVariantList();
        QQuickWindow *window =
            show("ContractPreviewScreen", {{"contract", m_contract}, {"module", module}, {"client", m_client}},
                 "previewLoading");
        QVERIFY(window);
        QCOMPARE(textOf(ViewHarness::find(window, "pageTitle")), QStringLiteral("Vizionare contract"));
        QCOMPARE(textOf(ViewHarness::find(window, "pageHeading")),
                 QStringLiteral("Contract prestări servicii informatice"));
        QCOMPARE(textOf(ViewHarness::find(window, "numberLine")), QStringLiteral("NR: 125 din 31-01-2025"));
        QQuickItem *chip = ViewHarness::find(window, "statusChip");
        QCOMPARE(ViewHarness::accessibleName(chip), QString::fromUtf8("Ciornă"));
        for (const auto &[name, accessible] :
             {std::pair{"saveButton", "Salvează conținutul"}, std::pair{"pdfButton", "PDF"},
              std::pair{"wordButton", "Word"}, std::pair{"signatureButton", "Semnătură & Ștampilă"}})
            QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, name)), QString::fromUtf8(accessible));

        QQuickItem *section = ViewHarness::find(window, "section_0");
        QVERIFY(textOf(section).endsWith(QStringLiteral("cu Acme SRL")));
        ViewHarness::click(section);
        QTRY_VERIFY(section->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        ViewHarness::type(window, " si anexe");
        QQuickItem *beneficiar = ViewHarness::find(window, "signatory_beneficiar");
        QCOMPARE(ViewHarness::accessibleName(beneficiar), QStringLiteral("Beneficiar"));
        QCOMPARE(textOf(beneficiar), QStringLiteral("Acme SRL"));

        ViewHarness::click(ViewHarness::find(window, "saveButton"));
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));
        QVERIFY(!ViewHarness::find(window, "saveButton")->isVisible());
        QVERIFY(ViewHarness::find(window, "editButton")->isVisible());
        QCOMPARE(section->property("readOnly").toBool(), true);
        const std::optional<QJsonArray> stored = await(ContracteService::getContractContent(contractId));
        QVERIFY(stored);
        QVERIFY(stored->at(0).toObject().value("continut").toString().endsWith(QStringLiteral("cu Acme SRL si anexe")));
    }

    // A saved text with no-break spaces, CRLF and a line separator, which the section field
    // shows normalised: opened, nothing counts as modified; saved without typing, the server
    // holds the same bytes; typed into, only the typed stretch changes.
    void textNobodyTouchedStaysByteForByte()
    {
        const int contractId = m_contract.value("id").toInt();
        const QString text = u"Suma de 10\u00A0000 RON,\r\nnr.\u00A012.\u2028Semnat"_qs;
        const QJsonArray saved{QJsonObject{{"titlu", "Plata"}, {"continut", text}},
                               QJsonObject{{"_semnatari", true},
                                           {"prestator", u"Firma\u00A0SRL"_qs},
                                           {"beneficiar", "Acme SRL"},
                                           {"beneficiar_functie", ""},
                                           {"aplica_semnatura", false},
                                           {"aplica_stampila", false}}};
        QVERIFY(await(ContracteService::saveContractContent(contractId, saved)).success());
        const auto storedContent = [&] {
            return await(ContracteService::getContractContent(contractId)).value_or(QJsonArray());
        };
        const QJsonArray before = storedContent();
        QCOMPARE(before.at(0).toObject().value("continut").toString(), text);

        QQuickWindow *window =
            show("ContractPreviewScreen", {{"contract", m_contract}, {"client", m_client}}, "previewLoading");
        QVERIFY(window);
        QQuickItem *section = ViewHarness::find(window, "section_0");
        QCOMPARE(textOf(section), EditedText::shown(text));
        QQuickItem *chip = ViewHarness::find(window, "statusChip");
        QTest::qWait(50);
        QCOMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));

        ViewHarness::click(ViewHarness::find(window, "editButton"));
        QTRY_COMPARE(section->property("readOnly").toBool(), false);
        ViewHarness::click(ViewHarness::find(window, "saveButton"));
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));
        QCOMPARE(storedContent(), before);

        ViewHarness::click(ViewHarness::find(window, "editButton"));
        QTRY_COMPARE(section->property("readOnly").toBool(), false);
        ViewHarness::click(section);
        QTRY_VERIFY(section->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        ViewHarness::type(window, " azi");
        ViewHarness::click(ViewHarness::find(window, "saveButton"));
        QTRY_COMPARE(ViewHarness::accessibleName(chip), QStringLiteral("Salvat"));
        const QJsonArray after = storedContent();
        QCOMPARE(after.at(0).toObject().value("continut").toString(), text + " azi");
        QCOMPARE(after.at(1), before.at(1));
    }

    void letterAndPvPreviewsLoad_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("numberItem");
        QTest::addColumn<QString>("numberLine");
        QTest::newRow("pv") << "ProcesVerbalPreviewScreen"
                            << "pv"
                            << "Vizionare proces verbal"
                            << "numberLine"
                            << "Nr. 45 din 28-02-2025";
        QTest::newRow("adresa") << "AdresaPreviewScreen"
                                << "adresa"
                                << "Vizionare adresă"
                                << "letterNumber"
                                << "Nr. 12";
    }
    void letterAndPvPreviewsLoad()
    {
        QFETCH(QString, page);
        QFETCH(QString, argument);
        QFETCH(QString, title);
        QFETCH(QString, numberItem);
        QFETCH(QString, numberLine);
        const QVariantMap record = argument == "pv" ? m_pv : m_adresa;
        const QVariantList module{QVariantMap{{"modul_id", 1}, {"titlu", "Conținut"}, {"continut", "Text"}}};
        QQuickWindow *window = show(page, {{argument, record}, {"module", module}}, "previewLoading");
        QVERIFY(window);
        QCOMPARE(textOf(ViewHarness::find(window, "pageTitle")), title);
        QQuickItem *number = ViewHarness::find(window, numberItem);
        QVERIFY(number->isVisible());
        QCOMPARE(textOf(number), numberLine);
        QCOMPARE(textOf(ViewHarness::find(window, "section_0")), QStringLiteral("Text"));
        if (argument == "adresa") {
            QCOMPARE(textOf(ViewHarness::find(window, "recipient")), QStringLiteral("Primăria Florești"));
            QCOMPARE(ViewHarness::accessibleName(ViewHarness::find(window, "signatory_semnatar")),
                     QStringLiteral("Nume semnatar"));
        }
    }
};

QTEST_MAIN(DocumentViewsTest)
#include "document_views_test.moc"
