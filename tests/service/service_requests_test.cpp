// Every service operation sends exactly the request the backend expects: method, script,
// query parameters, headers and the body's keys in their order.
#include "await.h"
#include "memory_stores.h"
#include "recording_peer.h"

#include "models/json_fields.h"
#include "services/adrese_service.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "services/documente_service.h"
#include "services/procese_verbale_service.h"
#include "services/session_stores.h"
#include "services/templates_service.h"
#include "services/templateuri_service.h"

#include <QUrlQuery>
#include <QtTest>
#include <functional>

namespace {

struct Case {
    const char *name;
    std::function<void()> run;
    QByteArray method;
    QString script;
    QMap<QString, QString> query;
    QByteArray body; // exact JSON text for POST
};

Contract sampleContract(std::optional<int> id)
{
    Contract c;
    c.id = id;
    c.clientId = 3;
    c.numarContract = QStringLiteral("12/2026");
    c.titlu = QStringLiteral("Mentenanță");
    c.dataInceput = QStringLiteral("2026-01-01");
    c.valoareTotala = 1234.5;
    return c;
}

QList<Case> cases()
{
    const QByteArray contractJson =
        R"({"client_id":3,"categorie_id":null,"numar_contract":"12/2026","titlu":"Mentenanță","data_inregistrare":null,)"
        R"("data_inceput":"2026-01-01","data_sfarsit":null,"tip_periodicitate":"anual","regenerare_automata":false,)"
        R"("luna_regenerare":null,"an_regenerare":null,"valoare_totala":1234.5,"moneda":"RON","status":"draft",)"
        R"("observatii":null,"aplica_semnatura":false})";
    ModulContract modul;
    modul.titlu = QStringLiteral("Obiect");
    modul.continut = QStringLiteral("{{client_denumire}}");
    modul.ordine = 2;
    const QByteArray modulJson =
        R"({"titlu":"Obiect","continut":"{{client_denumire}}","ordine":2,"categorie_id":null})";
    const QJsonArray continut{QJsonObject{{QStringLiteral("titlu"), QStringLiteral("A")}}};
    const QList<ModulOrdine> ordine{{7, 0}, {5, 1}};

    auto list = [](auto task) { return [task] { (void)await(task()); }; };
    auto env = [](auto task) { return [task] { (void)await(task()); }; };
    using Q = QMap<QString, QString>;
    return {
        {"getContracte",
         list([] { return ContracteService::getContracte(); }),
         "GET",
         "contracte.php",
         Q{{"action", "list"}},
         {}},
        {"addContract", env([] { return ContracteService::addContract(sampleContract(std::nullopt)); }), "POST",
         "contracte.php", Q{{"action", "add"}}, contractJson},
        {"updateContract", env([] { return ContracteService::updateContract(sampleContract(9)); }), "POST",
         "contracte.php", Q{{"action", "update"}}, "{\"id\":9," + contractJson.mid(1)},
        {"deleteContract", env([] { return ContracteService::deleteContract(9); }), "POST", "contracte.php",
         Q{{"action", "delete"}}, R"({"id":9})"},
        {"getContractContent",
         env([] { return ContracteService::getContractContent(12); }),
         "GET",
         "contracte.php",
         Q{{"action", "get_content"}, {"contract_id", "12"}},
         {}},
        {"saveContractContent", env([continut] { return ContracteService::saveContractContent(12, continut); }), "POST",
         "contracte.php", Q{{"action", "save_content"}}, R"({"contract_id":12,"continut":[{"titlu":"A"}]})"},
        {"getContractModule",
         env([] { return ContracteService::getContractModule(12); }),
         "GET",
         "contracte.php",
         Q{{"action", "get_module"}, {"contract_id", "12"}},
         {}},
        {"setContractModule", env([ordine] { return ContracteService::setContractModule(12, ordine); }), "POST",
         "contracte.php", Q{{"action", "set_module"}},
         R"({"contract_id":12,"module":[{"modul_id":7,"ordine":0},{"modul_id":5,"ordine":1}]})"},
        {"setContractModule empty", env([] { return ContracteService::setContractModule(12, {}); }), "POST",
         "contracte.php", Q{{"action", "set_module"}}, R"({"contract_id":12,"module":[]})"},
        {"getClienti",
         list([] { return ContracteService::getClienti(); }),
         "GET",
         "clienti.php",
         Q{{"action", "list"}},
         {}},
        {"addClient", env([] {
             Client c;
             c.denumire = QStringLiteral("SC Alfa SRL");
             c.tara = QStringLiteral("Romania");
             return ContracteService::addClient(c);
         }),
         "POST", "clienti.php", Q{{"action", "add"}},
         R"({"cif":null,"cod_client":null,"reg_com":null,"denumire":"SC Alfa SRL","adresa":null,"localitate":null,"judet":null,"tara":"Romania","cnp_contact":null,"nume_contact":null,"telefon":null,"email":null,"banca":null,"iban":null,"note":null})"},
        {"deleteClient", env([] { return ContracteService::deleteClient(4); }), "POST", "clienti.php",
         Q{{"action", "delete"}}, R"({"id":4})"},
        {"getCategorii",
         list([] { return ContracteService::getCategorii(); }),
         "GET",
         "categorii.php",
         Q{{"action", "list"}},
         {}},
        {"updateCategorie", env([] {
             CategorieContract c;
             c.id = 2;
             c.tip = QStringLiteral("Service");
             c.obiect = QString();
             return ContracteService::updateCategorie(c);
         }),
         "POST", "categorii.php", Q{{"action", "update"}}, R"({"id":2,"tip":"Service","obiect":"","descriere":null})"},
        {"getServicii",
         list([] { return ContracteService::getServicii(); }),
         "GET",
         "servicii.php",
         Q{{"action", "list"}},
         {}},
        {"addServiciu", env([] {
             Serviciu s;
             s.denumire = QStringLiteral("Ora");
             s.pretUnitar = 150;
             return ContracteService::addServiciu(s);
         }),
         "POST", "servicii.php", Q{{"action", "add"}},
         R"({"denumire":"Ora","descriere":null,"unitate_masura":null,"pret_unitar":150,"moneda":"RON"})"},
        {"getModule",
         list([] { return ContracteService::getModule(); }),
         "GET",
         "module.php",
         Q{{"action", "list"}},
         {}},
        {"addModul", env([modul] { return ContracteService::addModul(modul); }), "POST", "module.php",
         Q{{"action", "add"}}, modulJson},
        {"deleteModul", env([] { return ContracteService::deleteModul(8); }), "POST", "module.php",
         Q{{"action", "delete"}}, R"({"id":8})"},
        {"getDocumente",
         list([] { return ContracteService::getDocumente(12); }),
         "GET",
         "documente.php",
         Q{{"action", "list"}, {"contract_id", "12"}},
         {}},
        {"addDocument", env([] {
             DocumentConex d;
             d.contractId = 12;
             d.tipDocument = QStringLiteral("anexa");
             d.titlu = QStringLiteral("Anexa 1");
             return ContracteService::addDocument(d);
         }),
         "POST", "documente.php", Q{{"action", "add"}},
         R"({"contract_id":12,"tip_document":"anexa","titlu":"Anexa 1","numar_document":null,"data_document":null,"continut":null,"fisier_url":null,"fisier_nume":null,"status":"draft"})"},
        {"deleteDocument", env([] { return ContracteService::deleteDocument(3); }), "POST", "documente.php",
         Q{{"action", "delete"}}, R"({"id":3})"},
        {"getSemnatura",
         env([] { return ContracteService::getSemnatura(); }),
         "GET",
         "auth.php",
         Q{{"action", "get_semnatura"}},
         {}},
        {"getStampila",
         env([] { return ContracteService::getStampila(); }),
         "GET",
         "auth.php",
         Q{{"action", "get_stampila"}},
         {}},
        {"uploadSemnatura", env([] { return ContracteService::uploadSemnatura(QByteArray("\x89PNG", 4)); }), "POST",
         "auth.php", Q{{"action", "upload_semnatura"}}, R"({"imagine":"iVBORw=="})"},
        {"uploadStampila", env([] { return ContracteService::uploadStampila(QByteArray("ab")); }), "POST", "auth.php",
         Q{{"action", "upload_stampila"}}, R"({"imagine":"YWI="})"},
        {"deleteSemnatura", env([] { return ContracteService::deleteSemnatura(); }), "POST", "auth.php",
         Q{{"action", "delete_semnatura"}}, "{}"},
        {"deleteStampila", env([] { return ContracteService::deleteStampila(); }), "POST", "auth.php",
         Q{{"action", "delete_stampila"}}, "{}"},

        {"getProceseVerbale",
         list([] { return ProceseVerbaleService::getProceseVerbale(); }),
         "GET",
         "procese_verbale.php",
         Q{{"action", "list"}},
         {}},
        {"addProcesVerbal", env([] {
             ProcesVerbal p;
             p.clientId = 3;
             p.perioadaReferintaLuna = 3;
             return ProceseVerbaleService::addProcesVerbal(p);
         }),
         "POST", "procese_verbale.php", Q{{"action", "add"}},
         R"({"client_id":3,"categorie_id":null,"contract_id":null,"numar_pv":"","titlu":"","data_pv":"","perioada_referinta_luna":3,"perioada_referinta_an":null,"valoare_totala":null,"moneda":"RON","status":"draft","observatii":null,"aplica_semnatura":false})"},
        {"deleteProcesVerbal", env([] { return ProceseVerbaleService::deleteProcesVerbal(5); }), "POST",
         "procese_verbale.php", Q{{"action", "delete"}}, R"({"id":5})"},
        {"getPvContent",
         env([] { return ProceseVerbaleService::getPvContent(5); }),
         "GET",
         "procese_verbale.php",
         Q{{"action", "get_content"}, {"pv_id", "5"}},
         {}},
        {"savePvContent", env([] { return ProceseVerbaleService::savePvContent(5, {}); }), "POST",
         "procese_verbale.php", Q{{"action", "save_content"}}, R"({"pv_id":5,"continut":[]})"},
        {"getPvModule",
         env([] { return ProceseVerbaleService::getPvModule(5); }),
         "GET",
         "procese_verbale.php",
         Q{{"action", "get_module"}, {"pv_id", "5"}},
         {}},
        {"setPvModule", env([ordine] { return ProceseVerbaleService::setPvModule(5, ordine); }), "POST",
         "procese_verbale.php", Q{{"action", "set_module"}},
         R"({"pv_id":5,"module":[{"modul_id":7,"ordine":0},{"modul_id":5,"ordine":1}]})"},
        {"pv getModule",
         list([] { return ProceseVerbaleService::getModule(); }),
         "GET",
         "module_pv.php",
         Q{{"action", "list"}},
         {}},
        {"pv updateModul", env([modul] {
             ModulContract m = modul;
             m.id = 4;
             return ProceseVerbaleService::updateModul(m);
         }),
         "POST", "module_pv.php", Q{{"action", "update"}}, "{\"id\":4," + modulJson.mid(1)},

        {"getAdrese", list([] { return AdreseService::getAdrese(); }), "GET", "adrese.php", Q{{"action", "list"}}, {}},
        {"updateAdresa", env([] {
             Adresa a;
             a.id = 2;
             a.subiect = QStringLiteral("Notificare");
             return AdreseService::updateAdresa(a);
         }),
         "POST", "adrese.php", Q{{"action", "update"}},
         R"({"id":2,"client_id":null,"categorie_id":null,"numar_adresa":"","subiect":"Notificare","data_adresa":"","destinatar":null,"status":"draft","observatii":null,"aplica_semnatura":false})"},
        {"getAdresaContent",
         env([] { return AdreseService::getAdresaContent(2); }),
         "GET",
         "adrese.php",
         Q{{"action", "get_content"}, {"adresa_id", "2"}},
         {}},
        {"setAdresaModule", env([] {
             return AdreseService::setAdresaModule(2, {{1, 0}});
         }),
         "POST", "adrese.php", Q{{"action", "set_module"}}, R"({"adresa_id":2,"module":[{"modul_id":1,"ordine":0}]})"},
        {"adresa deleteModul", env([] { return AdreseService::deleteModul(6); }), "POST", "module_adresa.php",
         Q{{"action", "delete"}}, R"({"id":6})"},

        {"documente list all filters",
         list([] {
             return DocumenteService::list(QStringLiteral("raport"), QStringLiteral("C++ & co"),
                                           QStringLiteral("2026-01-01"), QStringLiteral("2026-01-31"));
         }),
         "GET",
         "documente_mele.php",
         Q{{"action", "list"},
           {"tip", "raport"},
           {"q", "C++ & co"},
           {"data_start", "2026-01-01"},
           {"data_end", "2026-01-31"}},
         {}},
        {"documente list empty search",
         list([] { return DocumenteService::list({}, QString()); }),
         "GET",
         "documente_mele.php",
         Q{{"action", "list"}},
         {}},
        {"documente upload", env([] {
             return DocumenteService::upload(QStringLiteral("cerere"), QStringLiteral("T"), QStringLiteral("a.docx"),
                                             "ab", std::nullopt, QStringLiteral("2026-02-03"), std::nullopt,
                                             QStringLiteral("draft"));
         }),
         "POST", "documente_mele.php", Q{{"action", "upload"}},
         R"({"tip":"cerere","titlu":"T","fisier_nume":"a.docx","fisier_base64":"YWI=","numar_document":null,"data_document":"2026-02-03","observatii":null,"status":"draft"})"},
        {"documente update status only",
         env([] { return DocumenteService::update({.id = 4, .status = QStringLiteral("finalizat")}); }), "POST",
         "documente_mele.php", Q{{"action", "update"}}, R"({"id":4,"status":"finalizat"})"},
        {"documente update name without bytes", env([] {
             return DocumenteService::update({.id = 4,
                                              .status = QStringLiteral("draft"),
                                              .titlu = QStringLiteral("X"),
                                              .fisierNume = QStringLiteral("x.docx")});
         }),
         "POST", "documente_mele.php", Q{{"action", "update"}}, R"({"id":4,"titlu":"X","status":"draft"})"},
        {"documente update with file", env([] {
             return DocumenteService::update({.id = 4,
                                              .status = QStringLiteral("draft"),
                                              .tip = QStringLiteral("raport"),
                                              .observatii = QString(),
                                              .fisierNume = QStringLiteral("x.docx"),
                                              .fisierBytes = QByteArray("ab")});
         }),
         "POST", "documente_mele.php", Q{{"action", "update"}},
         R"({"id":4,"tip":"raport","observatii":"","status":"draft","fisier_nume":"x.docx","fisier_base64":"YWI="})"},
        {"documente delete", env([] { return DocumenteService::deleteDocument(4); }), "POST", "documente_mele.php",
         Q{{"action", "delete"}}, R"({"id":4})"},
        {"documente duplicate", env([] {
             return DocumenteService::duplicate(4, QStringLiteral("Copie"), QStringLiteral("raport"),
                                                QStringLiteral("7"), std::nullopt, std::nullopt);
         }),
         "POST", "documente_mele.php", Q{{"action", "duplicate"}},
         R"({"id":4,"titlu":"Copie","tip":"raport","numar_document":"7","data_document":null,"observatii":null})"},
        {"documente create_from_template", env([] {
             return DocumenteService::createFromTemplate(3, QStringLiteral("Nou"), std::nullopt, std::nullopt,
                                                         QStringLiteral("obs"));
         }),
         "POST", "documente_mele.php", Q{{"action", "create_from_template"}},
         R"({"template_global_id":3,"titlu":"Nou","numar_document":null,"data_document":null,"observatii":"obs"})"},
        {"documente create_from_template_personal", env([] {
             return DocumenteService::createFromTemplatePersonal(3, QStringLiteral("Nou"), std::nullopt, std::nullopt,
                                                                 std::nullopt);
         }),
         "POST", "documente_mele.php", Q{{"action", "create_from_template_personal"}},
         R"({"template_personal_id":3,"titlu":"Nou","numar_document":null,"data_document":null,"observatii":null})"},
        {"documente upload_blob", env([] { return DocumenteService::uploadBlob(4, QStringLiteral("a.docx"), "ab"); }),
         "POST", "documente_mele.php", Q{{"action", "upload_blob"}},
         R"({"id":4,"fisier_nume":"a.docx","fisier_base64":"YWI="})"},
        {"templates list",
         list([] { return TemplatesService::list(QStringLiteral("contract"), QString()); }),
         "GET",
         "templates_global.php",
         Q{{"action", "list"}, {"categorie", "contract"}},
         {}},
        {"templates upload", env([] {
             return TemplatesService::upload(QStringLiteral("contract"), QStringLiteral("Model"), std::nullopt, "ab",
                                             QStringLiteral("m.docx"), QStringLiteral("ANAF"), std::nullopt);
         }),
         "POST", "templates_global.php", Q{{"action", "upload"}},
         R"({"categorie":"contract","denumire":"Model","descriere":null,"sursa_oficiala":"ANAF","tags":null,"fisier_nume":"m.docx","fisier_base64":"YWI="})"},
        {"templates update minimal", env([] {
             return TemplatesService::update(2, QStringLiteral("contract"), QStringLiteral("Model"),
                                             QStringLiteral("d"), std::nullopt, QStringLiteral("m.docx"), std::nullopt,
                                             QStringLiteral("a,b"));
         }),
         "POST", "templates_global.php", Q{{"action", "update"}},
         R"({"id":2,"categorie":"contract","denumire":"Model","descriere":"d","tags":"a,b"})"},
        {"templates delete", env([] { return TemplatesService::deleteTemplate(2); }), "POST", "templates_global.php",
         Q{{"action", "delete"}}, R"({"id":2})"},
        {"templates clone", env([] { return TemplatesService::clone(2); }), "POST", "templates_global.php",
         Q{{"action", "clone"}}, R"({"id":2})"},
        {"templateuri list",
         list([] { return TemplateUriService::list(); }),
         "GET",
         "templateuri.php",
         Q{{"action", "list"}},
         {}},
        {"templateuri upload", env([] {
             return TemplateUriService::uploadTemplate(QStringLiteral("Al meu"), std::nullopt, "ab",
                                                       QStringLiteral("t.docx"), QStringLiteral("anexa"));
         }),
         "POST", "templateuri.php", Q{{"action", "upload"}},
         R"({"tip":"anexa","denumire":"Al meu","descriere":null,"fisier_nume":"t.docx","fisier_base64":"YWI="})"},
        {"templateuri update", env([] {
             return TemplateUriService::update(5, QStringLiteral("Al meu"), QStringLiteral("d"),
                                               QStringLiteral("anexa"));
         }),
         "POST", "templateuri.php", Q{{"action", "update"}},
         R"({"id":5,"tip":"anexa","denumire":"Al meu","descriere":"d"})"},
        {"templateuri upload_blob",
         env([] { return TemplateUriService::uploadBlob(5, QStringLiteral("t.docx"), "ab"); }), "POST",
         "templateuri.php", Q{{"action", "upload_blob"}}, R"({"id":5,"fisier_nume":"t.docx","fisier_base64":"YWI="})"},
    };
}

// What a reading operation answers, as text: a list's length, a content's number of blocks, an
// image's bytes, or "nothing".
template<typename Record>
QString lengthOf(QCoro::Task<QList<Record>> task)
{
    return QString::number(await(std::move(task)).size());
}

QString blocksOf(QCoro::Task<std::optional<QJsonArray>> task)
{
    const std::optional<QJsonArray> content = await(std::move(task));
    return content ? QString::number(content->size()) : QStringLiteral("nothing");
}

QString bytesOf(QCoro::Task<std::optional<QByteArray>> task)
{
    const std::optional<QByteArray> image = await(std::move(task));
    return image ? QString::fromLatin1(*image) : QStringLiteral("nothing");
}

// Every operation that reads records, content or an image out of an answer, by name.
const QMap<QString, std::function<QString()>> &readers()
{
    static const QMap<QString, std::function<QString()>> all{
        {"getContracte", [] { return lengthOf(ContracteService::getContracte()); }},
        {"getClienti", [] { return lengthOf(ContracteService::getClienti()); }},
        {"getCategorii", [] { return lengthOf(ContracteService::getCategorii()); }},
        {"getServicii", [] { return lengthOf(ContracteService::getServicii()); }},
        {"getModule", [] { return lengthOf(ContracteService::getModule()); }},
        {"getDocumente", [] { return lengthOf(ContracteService::getDocumente(12)); }},
        {"getProceseVerbale", [] { return lengthOf(ProceseVerbaleService::getProceseVerbale()); }},
        {"pv getModule", [] { return lengthOf(ProceseVerbaleService::getModule()); }},
        {"getAdrese", [] { return lengthOf(AdreseService::getAdrese()); }},
        {"adresa getModule", [] { return lengthOf(AdreseService::getModule()); }},
        {"documente list", [] { return lengthOf(DocumenteService::list()); }},
        {"templates list", [] { return lengthOf(TemplatesService::list({}, {})); }},
        {"templateuri list", [] { return lengthOf(TemplateUriService::list()); }},
        {"getContractContent", [] { return blocksOf(ContracteService::getContractContent(12)); }},
        {"getPvContent", [] { return blocksOf(ProceseVerbaleService::getPvContent(5)); }},
        {"getAdresaContent", [] { return blocksOf(AdreseService::getAdresaContent(2)); }},
        {"getSemnatura", [] { return bytesOf(ContracteService::getSemnatura()); }},
        {"getStampila", [] { return bytesOf(ContracteService::getStampila()); }},
    };
    return all;
}

QMap<QString, QString> queryOf(const QUrl &url)
{
    QMap<QString, QString> result;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        result.insert(key, value);
    return result;
}

} // namespace

class ServiceRequestsTest : public QObject {
    Q_OBJECT

    RecordingPeer m_peer;
    std::shared_ptr<MemoryCredentials> m_credentials = std::make_shared<MemoryCredentials>();
    std::shared_ptr<MemoryPreferences> m_preferences = std::make_shared<MemoryPreferences>();

private Q_SLOTS:
    void initTestCase()
    {
        ApiService::setBaseUrl(m_peer.baseUrl());
        AuthService::useStores(m_credentials, m_preferences);
    }

    void everyOperation_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("withToken");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, no session", all[i].name) << i << false;
            QTest::addRow("%s, session", all[i].name) << i << true;
        }
    }

    void everyOperation()
    {
        QFETCH(int, index);
        QFETCH(bool, withToken);
        if (withToken) {
            m_credentials->values.insert(AuthService::tokenKey, QStringLiteral("tok-123"));
            m_preferences->values.insert(AuthService::abonatKey, QStringLiteral(R"({"id":1})"));
            QVERIFY(await(AuthService::restaureazaSesiune()));
        } else {
            await(AuthService::logout());
        }
        const Case c = cases().at(index);
        m_peer.clear();
        m_peer.enqueue({.body = R"({"success":true,"data":[]})"});
        c.run();

        QCOMPARE(m_peer.requests().size(), 1);
        const RecordingPeer::Request request = m_peer.requests().constFirst();
        QCOMPARE(request.method, c.method);
        QCOMPARE(request.url().path(), QStringLiteral("/scrivela/api/") + c.script);
        QCOMPARE(queryOf(request.url()), c.query);
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.contains("authorization"), withToken);
        if (withToken)
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tok-123"));
        if (c.method == "POST")
            QCOMPARE(request.body, c.body);
        else
            QVERIFY(request.body.isEmpty());
    }

    // How a successful answer's `data` is read. The contract side's lists refuse a `data` that
    // is not a list; the document lists read it as an empty list. A content answers nothing
    // for a null `data`; an image answers nothing without `imagine` and refuses bad Base64.
    void readingAnswers_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result"); // "error": the operation raises a RecordError
        const auto rows = [](const QStringList &readers, const char *what, const QByteArray &answer,
                             const char *result) {
            for (const QString &reader : readers)
                QTest::addRow("%s, %s", qPrintable(reader), what) << reader << answer << QString::fromLatin1(result);
        };
        const QStringList contractLists{"getContracte", "getClienti",      "getCategorii",      "getServicii",
                                        "getModule",    "getDocumente",    "getProceseVerbale", "pv getModule",
                                        "getAdrese",    "adresa getModule"};
        const QStringList documentLists{"documente list", "templates list", "templateuri list"};
        const QStringList contents{"getContractContent", "getPvContent", "getAdresaContent"};
        const QStringList images{"getSemnatura", "getStampila"};

        rows(contractLists + documentLists, "empty list", R"({"success":true,"data":[]})", "0");
        rows(contractLists + documentLists, "refused", R"({"success":false,"message":"Nu","data":null})", "0");
        rows(contractLists, "data null", R"({"success":true,"data":null})", "error");
        rows(contractLists, "no data", R"({"success":true})", "error");
        rows(contractLists, "data an object", R"({"success":true,"data":{}})", "error");
        rows(contractLists, "a row that is not an object", R"({"success":true,"data":[1]})", "error");
        rows(documentLists, "data null", R"({"success":true,"data":null})", "0");
        rows(documentLists, "data an object", R"({"success":true,"data":{}})", "0");
        rows(documentLists, "a row that is not an object", R"({"success":true,"data":[1]})", "error");

        rows(contents, "data null", R"({"success":true,"data":null})", "nothing");
        rows(contents, "no data", R"({"success":true})", "nothing");
        rows(contents, "data []", R"({"success":true,"data":[]})", "0");
        rows(contents, "two blocks", R"({"success":true,"data":[{"titlu":"A"},{}]})", "2");
        rows(contents, "refused", R"({"success":false,"data":[{}]})", "nothing");
        rows(contents, "data an object", R"({"success":true,"data":{}})", "error");
        rows(contents, "a block that is not an object", R"({"success":true,"data":["x"]})", "error");

        rows(images, "image", R"({"success":true,"data":{"imagine":"YWI="}})", "ab");
        rows(images, "data null", R"({"success":true,"data":null})", "nothing");
        rows(images, "without imagine", R"({"success":true,"data":{}})", "nothing");
        rows(images, "imagine null", R"({"success":true,"data":{"imagine":null}})", "nothing");
        rows(images, "refused", R"({"success":false,"data":{"imagine":"YWI="}})", "nothing");
        rows(images, "invalid Base64", R"({"success":true,"data":{"imagine":"nu e base64!"}})", "error");
        rows(images, "imagine a number", R"({"success":true,"data":{"imagine":5}})", "error");
    }

    void readingAnswers()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        QVERIFY(readers().contains(reader));
        m_peer.clear();
        m_peer.enqueue({.body = answer});
        QString read;
        try {
            read = readers().value(reader)();
        } catch (const RecordError &) {
            read = QStringLiteral("error");
        }
        QCOMPARE(m_peer.requests().size(), 1);
        QCOMPARE(read, result);
    }

    // Downloads carry the token in the query and no header; without a session nothing is sent.
    void downloads_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("script");
        QTest::newRow("documente_mele") << 0 << "documente_mele.php";
        QTest::newRow("templates_global") << 1 << "templates_global.php";
        QTest::newRow("templateuri") << 2 << "templateuri.php";
    }

    void downloads()
    {
        QFETCH(int, which);
        QFETCH(QString, script);
        auto download = [which](int id) {
            return which == 0   ? DocumenteService::download(id)
                   : which == 1 ? TemplatesService::download(id)
                                : TemplateUriService::download(id);
        };

        await(AuthService::logout());
        m_peer.clear();
        QCOMPARE(await(download(17)), std::nullopt);
        QVERIFY(m_peer.requests().isEmpty());

        m_credentials->values.insert(AuthService::tokenKey, QStringLiteral("tok+/=1"));
        m_preferences->values.insert(AuthService::abonatKey, QStringLiteral(R"({"id":1})"));
        QVERIFY(await(AuthService::restaureazaSesiune()));
        m_peer.enqueue({.status = 200, .contentType = "application/octet-stream", .body = QByteArray("PK\x03\x04", 4)});
        QCOMPARE(await(download(17)), std::optional(QByteArray("PK\x03\x04", 4)));
        const auto request = m_peer.requests().constFirst();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.url().path(), QStringLiteral("/scrivela/api/") + script);
        // The token travels in the header, never in the address that proxies and logs keep.
        QCOMPARE(queryOf(request.url()), (QMap<QString, QString>{{"action", "download"}, {"id", "17"}}));
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tok+/=1"));

        m_peer.enqueue({.status = 404, .contentType = "application/json", .body = R"({"success":false})"});
        QCOMPARE(await(download(18)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ServiceRequestsTest)
#include "service_requests_test.moc"
