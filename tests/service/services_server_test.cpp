// Every service operation against the real scrivela-server: what one operation writes, the
// next one reads back.
#include "app_on_server.h"
#include "await.h"
#include "test_server.h"

#include "services/adrese_service.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "services/documente_service.h"
#include "services/procese_verbale_service.h"
#include "services/templates_service.h"
#include "services/templateuri_service.h"

#include <QtTest>

namespace {

// The bytes of a literal that holds NUL-free binary text, without its terminating NUL.
template<qsizetype N>
QByteArray raw(const char (&text)[N])
{
    // N counts the terminating NUL, so raw("ab") has N == 3 and yields the 2 bytes 'a','b'. The
    // length comes from the array type, not from a scan for a NUL.
    return QByteArray(text, N - 1);
}

// Reads the "id" member of the object in an add or upload reply's data. QJsonValue::toInt gives 0
// when the member is missing or not a number, so a failed add yields 0 rather than throwing.
int newId(const Envelope &envelope)
{
    // data() must hold an object; for an array or any other value toObject() is empty and the id
    // reads as 0.
    return envelope.data().toObject().value(QStringLiteral("id")).toInt();
}

// Linear scan that returns a copy of the first record whose id equals the given one, or nullopt
// when none does. Record::id is compared directly with an int, so the optional ids these records
// hold must compare equal to their contained value.
template<typename Record>
std::optional<Record> byId(const QList<Record> &records, int id)
{
    for (const Record &record : records)
        if (record.id == id)
            return record;
    return std::nullopt;
}

} // namespace

// Qt Test runs these private slots in declaration order against one server and one logged-in
// session, so rows that one slot leaves behind are what later slots read. contractLifecycle needs
// a client and at least two contract modules to exist by then. pvAndLetter needs a process-verbal
// module. afterLogout ends the session, so it must stay last.
class ServicesServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // The server is kept alive for the whole run, because every slot talks to this same
        // instance.
        m_server = std::make_unique<TestServer>();
        // On failure, the server's own error text is shown instead of a bare assertion.
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
        // The demo seed supplies the login used below; an empty password means seeding produced
        // nothing usable.
        const TestServer::Login demo = m_server->seedDemo();
        QVERIFY(!demo.password.isEmpty());
        // The services are pointed at this server before any call, including the login.
        AppOnServer::connect(*m_server);
        // Logging in once here authenticates every later slot; only afterLogout ends this session.
        QVERIFY(await(AuthService::login(demo.email, demo.password)).success());
    }

    void clients()
    {
        Client client;
        // The name mixes cedilla and comma-below letters, so the round trip also checks that
        // Unicode text survives.
        client.denumire = QStringLiteral("SC Ţesătoria Bună SRL");
        client.tara = QStringLiteral("Romania");
        client.localitate = QStringLiteral("Brașov");
        // The add reply carries the new id, which is copied back so that updateClient and
        // deleteClient act on the same row.
        const Envelope added = await(ContracteService::addClient(client));
        QVERIFY2(added.success(), qPrintable(added.message()));
        client.id = newId(added);

        const QList<Client> afterAdd = await(ContracteService::getClienti());
        const std::optional<Client> read = byId(afterAdd, *client.id);
        QVERIFY(read);
        QCOMPARE(read->denumire, client.denumire);
        QCOMPARE(read->localitate, client.localitate);
        // A field that was never set must come back as absent, not as an empty string.
        QCOMPARE(read->cif, std::nullopt);

        client.cif = QStringLiteral("RO123");
        QVERIFY(await(ContracteService::updateClient(client)).success());
        // The update sends the whole record again, so only cif should change; it reads back as
        // "RO123".
        QCOMPARE(byId(await(ContracteService::getClienti()), *client.id)->cif, std::optional<QString>("RO123"));

        QVERIFY(await(ContracteService::deleteClient(*client.id)).success());
        // After deletion the client no longer appears in the list. Later slots therefore cannot
        // rely on this client and need another one to exist.
        QVERIFY(!byId(await(ContracteService::getClienti()), *client.id));
    }

    void categoriesAndServices()
    {
        CategorieContract categorie;
        categorie.tip = QStringLiteral("Mentenanță");
        categorie.obiect = QStringLiteral("Servere");
        const Envelope added = await(ContracteService::addCategorie(categorie));
        QVERIFY2(added.success(), qPrintable(added.message()));
        // descriere is set only after the add, so updateCategorie is what stores it.
        categorie.id = newId(added);
        categorie.descriere = QStringLiteral("Lunar");
        QVERIFY(await(ContracteService::updateCategorie(categorie)).success());
        // toString joins tip and obiect with " — ", so "Mentenanță" and "Servere" give "Mentenanță
        // — Servere"; the descriere just saved does not appear in it.
        QCOMPARE(byId(await(ContracteService::getCategorii()), *categorie.id)->toString(),
                 QStringLiteral("Mentenanță — Servere"));

        Serviciu serviciu;
        serviciu.denumire = QStringLiteral("Oră consultanță");
        // The price is kept fractional so that a lossy round trip would show.
        serviciu.pretUnitar = 250.5;
        const Envelope addedService = await(ContracteService::addServiciu(serviciu));
        QVERIFY2(addedService.success(), qPrintable(addedService.message()));
        serviciu.id = newId(addedService);
        serviciu.unitateMasura = QStringLiteral("oră");
        QVERIFY(await(ContracteService::updateServiciu(serviciu)).success());
        const std::optional<Serviciu> read = byId(await(ContracteService::getServicii()), *serviciu.id);
        // moneda was never set on this record, yet the test expects "RON" back, while
        // unitateMasura comes back as the value that updateServiciu sent.
        QCOMPARE(read->pretUnitar, std::optional(250.5));
        QCOMPARE(read->moneda, QStringLiteral("RON"));
        QCOMPARE(read->unitateMasura, std::optional<QString>("oră"));
    }

    // The three module catalogues are kept apart.
    void moduleCatalogues()
    {
        ModulContract modul;
        modul.titlu = QStringLiteral("Obiectul contractului");
        modul.continut = QStringLiteral("Prestatorul {{abonat_denumire}} ...");
        modul.ordine = 3;
        // The same record is added to all three catalogues; each add returns its own id from its
        // own catalogue.
        const Envelope contractModule = await(ContracteService::addModul(modul));
        const Envelope pvModule = await(ProceseVerbaleService::addModul(modul));
        const Envelope letterModule = await(AdreseService::addModul(modul));
        QVERIFY(contractModule.success() && pvModule.success() && letterModule.success());

        // Each id is looked up only in the catalogue that issued it.
        QCOMPARE(byId(await(ContracteService::getModule()), newId(contractModule))->titlu, modul.titlu);
        QCOMPARE(byId(await(ProceseVerbaleService::getModule()), newId(pvModule))->titlu, modul.titlu);
        QCOMPARE(byId(await(AdreseService::getModule()), newId(letterModule))->titlu, modul.titlu);

        // From here on, only the process-verbal copy is changed and deleted.
        modul.id = newId(pvModule);
        modul.ordine = 9;
        QVERIFY(await(ProceseVerbaleService::updateModul(modul)).success());
        // ordine went from 3 to 9, and the read-back value must show the update.
        QCOMPARE(byId(await(ProceseVerbaleService::getModule()), *modul.id)->ordine, 9);
        QVERIFY(await(ProceseVerbaleService::deleteModul(*modul.id)).success());
        QVERIFY(!byId(await(ProceseVerbaleService::getModule()), *modul.id));
        // Deleting from one catalogue leaves the others alone.
        QVERIFY(byId(await(ContracteService::getModule()), newId(contractModule)));
        // The contract and letter copies stay in place, so later slots still find at least these
        // modules.
        QVERIFY(byId(await(AdreseService::getModule()), newId(letterModule)));
    }

    // A contract with its modules, content and attached documents.
    void contractLifecycle()
    {
        const QList<Client> clients = await(ContracteService::getClienti());
        // The client from clients() was deleted, so this list must hold some other client.
        QVERIFY(!clients.isEmpty());
        const QList<ModulContract> module = await(ContracteService::getModule());
        // Two distinct modules are needed to show that attachment order follows the given
        // positions.
        QVERIFY(module.size() >= 2);

        Contract contract;
        // The first listed client is used, and its name must later appear as the contract's
        // clientDenumire.
        contract.clientId = *clients.constFirst().id;
        contract.numarContract = QStringLiteral("T-1/2026");
        contract.titlu = QStringLiteral("Contract de test");
        contract.dataInceput = QStringLiteral("2026-01-01");
        contract.valoareTotala = 1234.5;
        const Envelope added = await(ContracteService::addContract(contract));
        QVERIFY2(added.success(), qPrintable(added.message()));
        contract.id = newId(added);
        const std::optional<Contract> read = byId(await(ContracteService::getContracte()), *contract.id);
        QVERIFY(read);
        QCOMPARE(read->clientDenumire, clients.constFirst().denumire);
        // status was not set before the add, and the test expects "draft" back.
        QCOMPARE(read->status, QStringLiteral("draft"));

        contract.status = QStringLiteral("activ");
        QVERIFY(await(ContracteService::updateContract(contract)).success());
        // statusLabel maps the stored "activ" to the display text "Activ".
        QCOMPARE(byId(await(ContracteService::getContracte()), *contract.id)->statusLabel(), QStringLiteral("Activ"));

        // Attached modules in the given order, replaced whole, detached by an empty list.
        const QList<ModulOrdine> ordine{{*module[1].id, 0}, {*module[0].id, 1}};
        // module[1] goes at position 0 and module[0] at position 1, so the reply must list
        // module[1] first.
        QVERIFY(await(ContracteService::setContractModule(*contract.id, ordine)).success());
        const QJsonArray attached = await(ContracteService::getContractModule(*contract.id)).data().toArray();
        QCOMPARE(attached.size(), 2);
        QCOMPARE(attached[0].toObject().value("modul_id").toInt(), *module[1].id);
        QCOMPARE(attached[0].toObject().value("titlu").toString(), module[1].titlu);
        // Positions come back as sent, so the second entry has ordine 1.
        QCOMPARE(attached[1].toObject().value("ordine").toInt(), 1);
        // An empty list replaces the attached set with nothing.
        QVERIFY(await(ContracteService::setContractModule(*contract.id, {})).success());
        QVERIFY(await(ContracteService::getContractModule(*contract.id)).data().toArray().isEmpty());

        // No saved content is nothing; saved content comes back unchanged.
        QCOMPARE(await(ContracteService::getContractContent(*contract.id)), std::nullopt);
        // The content mixes a blank line, Romanian letters and a marker object without titlu.
        // QJsonArray equality below checks that all of it comes back unchanged.
        const QJsonArray continut{
            QJsonObject{{"titlu", "1. Obiect"}, {"continut", "Linia 1\n\nLinia 3 – ăâîșț"}, {"modul_id", 4}},
            QJsonObject{{"_semnatari", true}, {"aplica_semnatura", true}},
        };
        QVERIFY(await(ContracteService::saveContractContent(*contract.id, continut)).success());
        // The content is compared whole, so any added, dropped or reordered member fails the
        // check.
        QCOMPARE(await(ContracteService::getContractContent(*contract.id)), std::optional(continut));

        DocumentConex anexa;
        anexa.contractId = *contract.id;
        anexa.tipDocument = QStringLiteral("anexa");
        anexa.titlu = QStringLiteral("Anexa 1");
        const Envelope addedDocument = await(ContracteService::addDocument(anexa));
        QVERIFY2(addedDocument.success(), qPrintable(addedDocument.message()));
        const QList<DocumentConex> documente = await(ContracteService::getDocumente(*contract.id));
        QCOMPARE(documente.size(), 1);
        // tipLabel turns the stored "anexa" into "Anexă".
        QCOMPARE(documente[0].tipLabel(), QStringLiteral("Anexă"));
        QVERIFY(await(ContracteService::deleteDocument(*documente[0].id)).success());
        // Deleting the only document leaves the contract's list empty.
        QVERIFY(await(ContracteService::getDocumente(*contract.id)).isEmpty());

        // A contract of an unknown client is refused with a message.
        Contract stray = contract;
        // Without its id reset, the copy would not be a new record; every other field, including
        // numarContract, is carried over.
        stray.id.reset();
        // Only the client reference differs from a contract that was accepted above, so the
        // refusal is tied to the client.
        stray.clientId = 999999;
        const Envelope refused = await(ContracteService::addContract(stray));
        QVERIFY(!refused.success());
        QVERIFY(!refused.message().isEmpty());

        // The contract is removed last, after its modules and documents were cleared.
        QVERIFY(await(ContracteService::deleteContract(*contract.id)).success());
        QVERIFY(!byId(await(ContracteService::getContracte()), *contract.id));
    }

    void pvAndLetter()
    {
        const QList<Client> clients = await(ContracteService::getClienti());
        ProcesVerbal pv;
        // This relies on a client existing here, as contractLifecycle does.
        pv.clientId = *clients.constFirst().id;
        pv.numarPv = QStringLiteral("PV-9");
        pv.dataPv = QStringLiteral("2026-03-31");
        // The reference month 3 and year 2026 are stored as optional ints; the month must read
        // back as std::optional(3).
        pv.perioadaReferintaLuna = 3;
        pv.perioadaReferintaAn = 2026;
        const Envelope added = await(ProceseVerbaleService::addProcesVerbal(pv));
        QVERIFY2(added.success(), qPrintable(added.message()));
        pv.id = newId(added);
        const std::optional<ProcesVerbal> read = byId(await(ProceseVerbaleService::getProceseVerbale()), *pv.id);
        QCOMPARE(read->perioadaReferintaLuna, std::optional(3));
        QCOMPARE(read->clientDenumire, clients.constFirst().denumire);
        pv.status = QStringLiteral("finalizat");
        QVERIFY(await(ProceseVerbaleService::updateProcesVerbal(pv)).success());
        const QJsonArray continut{QJsonObject{{"titlu", "PV"}, {"continut", "text"}}};
        QVERIFY(await(ProceseVerbaleService::savePvContent(*pv.id, continut)).success());
        QCOMPARE(await(ProceseVerbaleService::getPvContent(*pv.id)), std::optional(continut));
        // Takes the first process-verbal module. The one added in moduleCatalogues was deleted, so
        // the catalogue must hold another one.
        const int modulPv = *await(ProceseVerbaleService::getModule()).constFirst().id;
        QVERIFY(await(ProceseVerbaleService::setPvModule(*pv.id, {{modulPv, 0}})).success());
        // One module attached at position 0 gives one entry back.
        QCOMPARE(await(ProceseVerbaleService::getPvModule(*pv.id)).data().toArray().size(), 1);
        QVERIFY(await(ProceseVerbaleService::deleteProcesVerbal(*pv.id)).success());

        Adresa adresa; // a letter need not have a client
        adresa.numarAdresa = QStringLiteral("A-1");
        adresa.subiect = QStringLiteral("Notificare");
        adresa.dataAdresa = QStringLiteral("2026-04-02");
        adresa.destinatar = QStringLiteral("Primăria Brașov");
        const Envelope addedLetter = await(AdreseService::addAdresa(adresa));
        QVERIFY2(addedLetter.success(), qPrintable(addedLetter.message()));
        adresa.id = newId(addedLetter);
        // A letter added without a client reads back with no clientId, not 0.
        QCOMPARE(byId(await(AdreseService::getAdrese()), *adresa.id)->clientId, std::nullopt);
        adresa.status = QStringLiteral("trimisa");
        QVERIFY(await(AdreseService::updateAdresa(adresa)).success());
        // statusLabel maps "trimisa" to "Trimisă".
        QCOMPARE(byId(await(AdreseService::getAdrese()), *adresa.id)->statusLabel(), QStringLiteral("Trimisă"));
        // The same content array saved for the process verbal is reused for the letter and must
        // round-trip the same way.
        QVERIFY(await(AdreseService::saveAdresaContent(*adresa.id, continut)).success());
        QCOMPARE(await(AdreseService::getAdresaContent(*adresa.id)), std::optional(continut));
        QVERIFY(await(AdreseService::setAdresaModule(*adresa.id, {})).success());
        QVERIFY(await(AdreseService::deleteAdresa(*adresa.id)).success());
    }

    void signatureImage()
    {
        // The bytes are decoded from base64 at run time; the server must accept them as a
        // signature and return them unchanged.
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        QVERIFY(await(ContracteService::uploadSemnatura(png)).success());
        QCOMPARE(await(ContracteService::getSemnatura()), std::optional(png));
        QVERIFY(await(ContracteService::deleteSemnatura()).success());
        // Once deleted, no signature is returned at all, rather than empty bytes.
        QCOMPARE(await(ContracteService::getSemnatura()), std::nullopt);
        // Plain text offered as a stamp is expected to be refused.
        QVERIFY(!await(ContracteService::uploadStampila("nu este imagine")).success());
    }

    void personalDocuments()
    {
        // raw keeps every byte of the literal, so the stored size and the download can be compared
        // exactly.
        const QByteArray bytes = raw("PK\x03\x04 document");
        // The first argument is the type that list() filters on below; the std::nullopt leaves one
        // optional field unset.
        const Envelope uploaded = await(DocumenteService::upload(
            QStringLiteral("raport"), QStringLiteral("Raport anual"), QStringLiteral("raport.docx"), bytes,
            QStringLiteral("R-1"), QStringLiteral("2026-05-10"), std::nullopt, QStringLiteral("draft")));
        QVERIFY2(uploaded.success(), qPrintable(uploaded.message()));
        const int id = newId(uploaded);

        // A filter for another type, "cerere", must not return the document.
        QVERIFY(byId(await(DocumenteService::list(QStringLiteral("raport"))), id));
        QVERIFY(!byId(await(DocumenteService::list(QStringLiteral("cerere"))), id));
        // The second filter argument matches the title: "anual" is in "Raport anual".
        QVERIFY(byId(await(DocumenteService::list({}, QStringLiteral("anual"))), id));
        // The document date 2026-05-10 lies inside 2026-05-01..2026-05-31 and outside
        // 2026-06-01..2026-06-30.
        QVERIFY(byId(await(DocumenteService::list({}, {}, QStringLiteral("2026-05-01"), QStringLiteral("2026-05-31"))),
                     id));
        QVERIFY(!byId(await(DocumenteService::list({}, {}, QStringLiteral("2026-06-01"), QStringLiteral("2026-06-30"))),
                      id));
        const std::optional<DocumentMeu> read = byId(await(DocumenteService::list()), id);
        // fisierDimensiune must equal the uploaded byte count.
        QCOMPARE(read->fisierDimensiune, bytes.size());
        // extensie comes from the file name, so "raport.docx" gives "docx".
        QCOMPARE(read->extensie(), QStringLiteral("docx"));

        QCOMPARE(await(DocumenteService::download(id)), std::optional(bytes));
        // Only id and status are set in the designated initializer; every other member keeps its
        // default.
        QVERIFY(await(DocumenteService::update({.id = id, .status = QStringLiteral("finalizat")})).success());
        QCOMPARE(byId(await(DocumenteService::list()), id)->statusLabel(), QStringLiteral("Finalizat"));

        const QByteArray edited = raw("PK\x03\x04 editat");
        // uploadBlob replaces the stored bytes in place, under the same id.
        QVERIFY(await(DocumenteService::uploadBlob(id, QStringLiteral("raport.docx"), edited)).success());
        QCOMPARE(await(DocumenteService::download(id)), std::optional(edited));

        // The copy takes the current, edited bytes, not the first upload.
        const Envelope copy = await(DocumenteService::duplicate(id, QStringLiteral("Copie"), QStringLiteral("raport"),
                                                                std::nullopt, std::nullopt, std::nullopt));
        QVERIFY2(copy.success(), qPrintable(copy.message()));
        QCOMPARE(await(DocumenteService::download(newId(copy))), std::optional(edited));

        // A final document is refused with a message; as a draft it can go.
        const Envelope refused = await(DocumenteService::deleteDocument(id));
        QVERIFY(!refused.success());
        QVERIFY(!refused.message().isEmpty());
        QVERIFY(await(DocumenteService::update({.id = id, .status = QStringLiteral("draft")})).success());
        const Envelope deleted = await(DocumenteService::deleteDocument(id));
        QVERIFY2(deleted.success(), qPrintable(deleted.message()));
        // After deletion the download returns nothing.
        QCOMPARE(await(DocumenteService::download(id)), std::nullopt);
    }

    void templates()
    {
        const QList<TemplateGlobal> library = await(TemplatesService::list());
        QVERIFY(!library.isEmpty());
        const TemplateGlobal &model = library.constFirst();
        // The first template must not be cloned yet, because clone() below must be what sets
        // dejaClonat.
        QVERIFY(!model.dejaClonat);
        // Two plain bytes offered as a template file are expected to be refused.
        QVERIFY(!await(TemplatesService::upload(QStringLiteral("contract"), QStringLiteral("X"), std::nullopt, "ab",
                                                QStringLiteral("x.docx"), std::nullopt, std::nullopt))
                     .success());
        const std::optional<QByteArray> file = await(TemplatesService::download(model.id));
        // The downloaded template bytes start with "PK"; later steps reuse them.
        QVERIFY(file && file->startsWith("PK"));

        QVERIFY(await(TemplatesService::clone(model.id)).success());
        // Cloning marks that same template as already cloned in the list.
        QVERIFY(byId(await(TemplatesService::list()), model.id)->dejaClonat);

        const Envelope created = await(DocumenteService::createFromTemplate(model.id, QStringLiteral("Din model"),
                                                                            std::nullopt, std::nullopt, std::nullopt));
        QVERIFY2(created.success(), qPrintable(created.message()));
        // A document created from a template starts with exactly the template's bytes.
        QCOMPARE(await(DocumenteService::download(newId(created))), file);

        // The global template's bytes are reused as the file for a personal template.
        const Envelope uploaded =
            await(TemplateUriService::uploadTemplate(QStringLiteral("Șablonul meu"), std::nullopt, *file,
                                                     QStringLiteral("sablon.docx"), QStringLiteral("anexa")));
        QVERIFY2(uploaded.success(), qPrintable(uploaded.message()));
        const int personalId = newId(uploaded);
        QVERIFY(await(TemplateUriService::update(personalId, QStringLiteral("Șablon"), QStringLiteral("desc"),
                                                 QStringLiteral("anexa")))
                    .success());
        QCOMPARE(byId(await(TemplateUriService::list()), personalId)->denumire, QStringLiteral("Șablon"));
        // After the blob is replaced, the download returns "PK nou", not the original file.
        QVERIFY(await(TemplateUriService::uploadBlob(personalId, QStringLiteral("sablon.docx"), "PK nou")).success());
        QCOMPARE(await(TemplateUriService::download(personalId)), std::optional(QByteArray("PK nou")));
        const Envelope fromPersonal = await(DocumenteService::createFromTemplatePersonal(
            personalId, QStringLiteral("Din al meu"), std::nullopt, std::nullopt, std::nullopt));
        QVERIFY2(fromPersonal.success(), qPrintable(fromPersonal.message()));
        QVERIFY(await(TemplateUriService::deleteTemplate(personalId)).success());
        // The deleted personal template no longer appears in the list.
        QVERIFY(!byId(await(TemplateUriService::list()), personalId));
    }

    // After logout nothing more is served, and downloads are not even attempted.
    void afterLogout()
    {
        // The id is taken while the session is still valid.
        const int anyTemplate = await(TemplatesService::list()).constFirst().id;
        await(AuthService::logout());
        // A refused list call shows up only as an empty list.
        QVERIFY(await(ContracteService::getClienti()).isEmpty());
        QCOMPARE(await(TemplatesService::download(anyTemplate)), std::nullopt);
        // A refused write, unlike a list call, reports failure with a message.
        const Envelope refused = await(ContracteService::deleteClient(1));
        QVERIFY(!refused.success());
        QVERIFY(!refused.message().isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(ServicesServerTest)
#include "services_server_test.moc"
