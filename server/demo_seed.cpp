#include "demo_seed.h"

#include "accounts.h"
#include "docx_writer.h"
#include "passwords.h"
#include "records.h"
#include "secrets.h"
#include "storage.h"
#include "text.h"

#include <ctime>
#include <string>
#include <vector>

namespace {

std::string isoDate(int year, int month, int day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

int currentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

struct DemoTemplate {
    const char *categorie;
    const char *denumire;
    const char *descriere;
    const char *sursa;
    const char *tags;
    const char *fileName;
    std::vector<DocxParagraph> content;
};

std::vector<DemoTemplate> demoTemplates()
{
    return {
        {"cerere", "Cerere de concediu de odihnă", "Model de cerere pentru efectuarea concediului de odihnă anual.",
         "Legea nr. 53/2003 – Codul muncii, art. 144–148", "concediu, resurse umane, salariat", "Cerere_concediu_odihna.docx",
         {{"CERERE", true, true, 16},
          {"Către: Conducerea societății", false, false},
          {"Subsemnatul/Subsemnata ____________________, angajat(ă) în funcția de ____________________, vă rog să-mi "
           "aprobați efectuarea a ____ zile de concediu de odihnă, în perioada ____.____.________ – ____.____.________.",
           false, false},
          {"Data: ____.____.________", false, false},
          {"Semnătura: ____________________", false, false}}},
        {"adeverinta", "Adeverință de salariat", "Adeverință care atestă calitatea de salariat și vechimea în muncă.",
         nullptr, "salariat, vechime, resurse umane", "Adeverinta_salariat.docx",
         {{"ADEVERINȚĂ", true, true, 16},
          {"Prin prezenta se adeverește că domnul/doamna ____________________, CNP ________________, este angajat(ă) "
           "al(a) societății noastre cu contract individual de muncă pe durată nedeterminată, în funcția de "
           "____________________.",
           false, false},
          {"Prezenta adeverință s-a eliberat pentru a-i servi la ____________________.", false, false},
          {"Director,", true, false}}},
        {"proces_verbal", "Proces-verbal de predare-primire", "Model pentru predarea și primirea de echipamente sau documente.",
         nullptr, "predare, primire, echipamente, inventar", "PV_predare_primire.docx",
         {{"PROCES-VERBAL DE PREDARE-PRIMIRE", true, true, 14},
          {"Încheiat astăzi, ____.____.________, între:", false, false},
          {"Predător: ____________________", false, false},
          {"Primitor: ____________________", false, false},
          {"Obiectul predării: ____________________", false, false},
          {"Am predat,                                        Am primit,", true, false}}},
        {"nota_interna", "Notă internă", "Comunicare internă între departamente.", nullptr, "comunicare internă, departamente",
         "Nota_interna.docx",
         {{"NOTĂ INTERNĂ", true, true, 14},
          {"Nr. ______ din ____.____.________", false, true},
          {"Către: ____________________", false, false},
          {"De la: ____________________", false, false},
          {"Subiect: ____________________", false, false}}},
        {"decizie", "Decizie de numire în funcție", "Decizia conducerii privind numirea unei persoane într-o funcție.",
         "Legea nr. 53/2003 – Codul muncii", "decizie, numire, conducere", "Decizie_numire.docx",
         {{"DECIZIA nr. ______ din ____.____.________", true, true, 14},
          {"Administratorul societății, având în vedere prevederile Legii nr. 53/2003 – Codul muncii,", false, false},
          {"DECIDE:", true, true},
          {"Art. 1. Începând cu data de ____.____.________, domnul/doamna ____________________ se numește în funcția de "
           "____________________.",
           false, false},
          {"Art. 2. Prezenta decizie se comunică persoanei în cauză.", false, false}}},
    };
}

// Files written for the demo; removed again if the transaction does not commit.
class StoredFiles {
public:
    explicit StoredFiles(FileStore &files) : m_files(files) {}
    ~StoredFiles()
    {
        if (!m_kept)
            for (const std::string &key : m_keys)
                m_files.remove(key);
    }
    StoredFiles(const StoredFiles &) = delete;
    StoredFiles &operator=(const StoredFiles &) = delete;

    std::string store(const std::string &bytes)
    {
        m_keys.push_back(m_files.store(bytes));
        return m_keys.back();
    }
    void keep() { m_kept = true; }

private:
    FileStore &m_files;
    std::vector<std::string> m_keys;
    bool m_kept = false;
};

class DemoBuilder {
public:
    DemoBuilder(Database &db, std::int64_t abonatId, int year) : m_db(db), m_abonat(abonatId), m_year(year) {}

    void build(StoredFiles &files);

private:
    std::int64_t add(const RecordTable &records, const Json &body) { return records.insert(m_db, m_abonat, body); }
    void attach(const std::string &linkTable, const std::string &idColumn, std::int64_t documentId,
                const std::vector<std::int64_t> &modules);
    std::vector<std::int64_t> addModules(Catalogue catalogue, const std::vector<std::pair<const char *, const char *>> &modules);
    std::vector<std::int64_t> addTemplates(StoredFiles &files);

    Database &m_db;
    std::int64_t m_abonat;
    int m_year;
};

void DemoBuilder::attach(const std::string &linkTable, const std::string &idColumn, std::int64_t documentId,
                         const std::vector<std::int64_t> &modules)
{
    for (std::size_t position = 0; position < modules.size(); ++position)
        m_db.prepare("INSERT INTO " + linkTable + " (" + idColumn + ", abonat_id, pozitie, modul_id, ordine) VALUES (?, ?, ?, ?, ?)")
            .bindAll(documentId, m_abonat, static_cast<std::int64_t>(position), modules[position], static_cast<std::int64_t>(position))
            .run();
}

std::vector<std::int64_t> DemoBuilder::addModules(Catalogue catalogue,
                                                  const std::vector<std::pair<const char *, const char *>> &modules)
{
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < modules.size(); ++i)
        ids.push_back(add(moduleTable(catalogue),
                          {{"titlu", modules[i].first}, {"continut", modules[i].second}, {"ordine", static_cast<int>(i) + 1}}));
    return ids;
}

std::vector<std::int64_t> DemoBuilder::addTemplates(StoredFiles &files)
{
    std::vector<std::int64_t> ids;
    for (const DemoTemplate &demo : demoTemplates()) {
        const std::string bytes = buildDocx(demo.content);
        const std::string key = files.store(bytes);
        m_db.prepare("INSERT INTO templates_global (categorie, denumire, descriere, sursa_oficiala, tags, fisier_nume, "
                     "fisier_mime, fisier_dimensiune, fisier_cheie) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bindAll(std::string(demo.categorie), std::string(demo.denumire), std::string(demo.descriere),
                     demo.sursa ? SqlValue(std::string(demo.sursa)) : SqlValue(nullptr), std::string(demo.tags),
                     std::string(demo.fileName), mimeTypeForFileName(demo.fileName), static_cast<std::int64_t>(bytes.size()), key)
            .run();
        ids.push_back(m_db.lastInsertId());
    }
    return ids;
}

void DemoBuilder::build(StoredFiles &files)
{
    const auto date = [this](int month, int day, int yearOffset = 0) { return isoDate(m_year + yearOffset, month, day); };

    const std::int64_t alfa = add(clientTable(), {{"denumire", "SC Alfa Construct SRL"}, {"cif", "RO15478963"},
                                                 {"reg_com", "J12/1234/2010"}, {"cod_client", "CL-001"},
                                                 {"adresa", "Str. Fabricii nr. 12"}, {"localitate", "Cluj-Napoca"},
                                                 {"judet", "Cluj"}, {"tara", "Romania"}, {"nume_contact", "Ioana Marinescu"},
                                                 {"telefon", "0264 555 101"}, {"email", "contact@alfaconstruct.ro"},
                                                 {"banca", "Banca Transilvania"}, {"iban", "RO49BTRL0130120212345601"}});
    const std::int64_t cabinet = add(clientTable(), {{"denumire", "Cabinet Medical Dr. Pop Maria"}, {"cif", "32145698"},
                                                    {"cod_client", "CL-002"}, {"adresa", "Bd. 21 Decembrie 1989 nr. 45"},
                                                    {"localitate", "Cluj-Napoca"}, {"judet", "Cluj"}, {"tara", "Romania"},
                                                    {"nume_contact", "Maria Pop"}, {"telefon", "0722 111 222"},
                                                    {"email", "cabinet.pop@example.ro"}});
    const std::int64_t beta = add(clientTable(), {{"denumire", "SC Beta Logistic SRL"}, {"cif", "RO28877665"},
                                                 {"reg_com", "J40/9876/2015"}, {"cod_client", "CL-003"},
                                                 {"adresa", "Șos. Pipera nr. 1"}, {"localitate", "București"},
                                                 {"judet", "București"}, {"tara", "Romania"}, {"nume_contact", "Radu Ionescu"},
                                                 {"telefon", "021 310 20 30"}, {"email", "office@betalogistic.ro"}});
    add(clientTable(), {{"denumire", "Primăria Comunei Florești"}, {"cif", "4485331"}, {"adresa", "Str. Avram Iancu nr. 170"},
                       {"localitate", "Florești"}, {"judet", "Cluj"}, {"tara", "Romania"}, {"nume_contact", "Registratura"}});

    const std::int64_t mentenanta = add(categoryTable(), {{"tip", "Prestări servicii IT"},
                                                         {"obiect", "mentenanța sistemelor informatice și asistență tehnică"},
                                                         {"descriere", "Contracte lunare de mentenanță"}});
    const std::int64_t dezvoltare = add(categoryTable(), {{"tip", "Dezvoltare software"},
                                                         {"obiect", "dezvoltarea și implementarea unei aplicații software la comandă"}});
    const std::int64_t consultanta = add(categoryTable(), {{"tip", "Consultanță"},
                                                          {"obiect", "servicii de consultanță în securitatea informatică"}});

    add(serviceTable(), {{"denumire", "Mentenanță lunară sisteme IT"}, {"unitate_masura", "lună"}, {"pret_unitar", 1500}});
    add(serviceTable(), {{"denumire", "Oră de consultanță"}, {"unitate_masura", "oră"}, {"pret_unitar", 250}});
    add(serviceTable(), {{"denumire", "Instalare stație de lucru"}, {"unitate_masura", "buc"}, {"pret_unitar", 300}});
    add(serviceTable(), {{"denumire", "Licență antivirus (1 an)"}, {"unitate_masura", "buc"}, {"pret_unitar", 180}});

    const auto contractModules = addModules(
        Catalogue::Contract,
        {{"Părțile contractante",
          "Între {{client_denumire}}, cu sediul în {{client_adresa}}, CIF {{client_cif}}, reprezentată prin "
          "{{client_contact}}, în calitate de beneficiar, și SC Demo Soft Consulting SRL, în calitate de prestator, s-a "
          "încheiat prezentul contract nr. {{numar_contract}} din {{data_inregistrare}}."},
         {"Obiectul contractului",
          "Obiectul contractului „{{titlu_contract}}” îl constituie {{obiect_contract}}, în condițiile prevăzute în "
          "prezentul contract."},
         {"Durata contractului",
          "Contractul intră în vigoare la data de {{data_inceput}} și este valabil până la data de {{data_sfarsit}}."},
         {"Prețul și modalitatea de plată",
          "Valoarea totală a contractului este de {{valoare_totala}} {{moneda}}; pentru contractele lunare, valoarea "
          "lunară este de {{valoare_lunara}} {{moneda}}. Plata se face în termen de 15 zile de la emiterea facturii."},
         {"Obligațiile părților",
          "Prestatorul se obligă să execute serviciile la termenele convenite. Beneficiarul se obligă să plătească "
          "prețul convenit și să asigure accesul la echipamente."},
         {"Dispoziții finale", "Prezentul contract s-a încheiat în două exemplare originale, câte unul pentru fiecare parte."}});
    const auto pvModules = addModules(
        Catalogue::Pv,
        {{"Părțile",
          "Încheiat astăzi, {{data_pv}}, între SC Demo Soft Consulting SRL, în calitate de prestator, și "
          "{{client_denumire}} (CIF {{client_cif}}), în calitate de beneficiar, în baza contractului nr. "
          "{{contract_numar}} – {{contract_titlu}}."},
         {"Servicii prestate",
          "În perioada {{perioada_referinta}} au fost prestate serviciile prevăzute în contract, în valoare totală de "
          "{{valoare_totala}} {{moneda}}."},
         {"Concluzii",
          "Beneficiarul declară că serviciile aferente lunii {{luna_referinta}} {{an_referinta}} au fost prestate integral "
          "și nu are obiecțiuni. Procesul verbal nr. {{numar_pv}} („{{titlu_pv}}”) s-a încheiat în două exemplare."}});
    const auto letterModules = addModules(
        Catalogue::Adresa,
        {{"Destinatar", "Către: {{destinatar}}\nÎn atenția: {{client_contact}}\nAdresa: {{client_adresa}}"},
         {"Conținut",
          "Nr. {{numar_adresa}} din {{data_adresa}}\nReferitor la: {{subiect}}\n\nStimată doamnă / Stimate domn,\n\n"
          "Prin prezenta vă aducem la cunoștință cele de mai sus și vă rugăm să ne transmiteți răspunsul dumneavoastră."},
         {"Încheiere", "Vă mulțumim pentru colaborare și vă stăm la dispoziție pentru orice informații suplimentare."}});

    const std::int64_t contractLunar = add(
        contractTable(),
        {{"client_id", alfa}, {"categorie_id", mentenanta}, {"numar_contract", "125"}, {"titlu", "Contract de mentenanță IT"},
         {"data_inregistrare", date(1, 6)}, {"data_inceput", date(1, 6)}, {"data_sfarsit", date(12, 31)},
         {"tip_periodicitate", "lunar"}, {"regenerare_automata", true}, {"luna_regenerare", 1}, {"an_regenerare", m_year},
         {"valoare_totala", 1500}, {"status", "activ"}, {"aplica_semnatura", true}});
    const std::int64_t contractAnual = add(
        contractTable(),
        {{"client_id", beta}, {"categorie_id", dezvoltare}, {"numar_contract", "126"},
         {"titlu", "Dezvoltare aplicație de gestiune a stocurilor"}, {"data_inregistrare", date(3, 1)},
         {"data_inceput", date(3, 1)}, {"data_sfarsit", date(2, 28, 1)}, {"tip_periodicitate", "anual"},
         {"valoare_totala", 48000}, {"moneda", "EUR"}, {"status", "activ"}, {"observatii", "Plata în patru tranșe."}});
    const std::int64_t contractDraft = add(
        contractTable(),
        {{"client_id", cabinet}, {"categorie_id", consultanta}, {"numar_contract", "127"},
         {"titlu", "Audit de securitate informatică"}, {"data_inregistrare", date(6, 2)}, {"data_inceput", date(6, 2)},
         {"tip_periodicitate", "unic"}, {"valoare_totala", 3500}, {"status", "draft"}});
    attach("contract_module", "contract_id", contractLunar, contractModules);
    attach("contract_module", "contract_id", contractAnual, contractModules);
    attach("contract_module", "contract_id", contractDraft, {contractModules[0], contractModules[1], contractModules[3]});
    add(attachedDocumentTable(), {{"contract_id", contractLunar}, {"tip_document", "anexa"},
                                 {"titlu", "Anexa 1 – Lista echipamentelor"}, {"numar_document", "1"},
                                 {"data_document", date(1, 6)}});

    const std::int64_t pvIanuarie = add(
        pvTable(), {{"client_id", alfa}, {"categorie_id", mentenanta}, {"contract_id", contractLunar}, {"numar_pv", "45"},
                   {"titlu", "Proces verbal de recepție servicii"}, {"data_pv", date(1, 31)}, {"perioada_referinta_luna", 1},
                   {"perioada_referinta_an", m_year}, {"valoare_totala", 1500}, {"status", "finalizat"}});
    const std::int64_t pvFebruarie = add(
        pvTable(), {{"client_id", alfa}, {"categorie_id", mentenanta}, {"contract_id", contractLunar}, {"numar_pv", "46"},
                   {"titlu", "Proces verbal de recepție servicii"}, {"data_pv", date(2, 28)}, {"perioada_referinta_luna", 2},
                   {"perioada_referinta_an", m_year}, {"valoare_totala", 1500}, {"status", "draft"}});
    attach("pv_module", "pv_id", pvIanuarie, pvModules);
    attach("pv_module", "pv_id", pvFebruarie, pvModules);

    const std::int64_t adresaTarife = add(
        letterTable(), {{"client_id", alfa}, {"numar_adresa", "210"}, {"subiect", "Notificare privind actualizarea tarifelor"},
                       {"data_adresa", date(2, 10)}, {"status", "trimisa"}});
    const std::int64_t adresaItm = add(
        letterTable(), {{"numar_adresa", "211"}, {"subiect", "Solicitare de informații"}, {"data_adresa", date(3, 5)},
                       {"destinatar", "Inspectoratul Teritorial de Muncă Cluj"}, {"status", "draft"}});
    attach("adresa_module", "adresa_id", adresaTarife, letterModules);
    attach("adresa_module", "adresa_id", adresaItm, letterModules);

    // A document made from the library and a personal copy of a template, so that every screen
    // has something to show.
    const auto templates = addTemplates(files);
    const DemoTemplate cerere = demoTemplates().front();
    const std::string cerereBytes = buildDocx(cerere.content);
    m_db.prepare("INSERT INTO documente_mele (abonat_id, template_global_id, template_denumire, tip, titlu, data_document, "
                 "fisier_nume, fisier_mime, fisier_dimensiune, fisier_cheie) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(m_abonat, templates.front(), std::string(cerere.denumire), std::string(cerere.categorie),
                 std::string("Cerere concediu – Andrei Popescu"), date(7, 1), std::string(cerere.fileName),
                 mimeTypeForFileName(cerere.fileName), static_cast<std::int64_t>(cerereBytes.size()), files.store(cerereBytes))
        .run();
    const DemoTemplate predare = demoTemplates()[2];
    const std::string predareBytes = buildDocx(predare.content);
    m_db.prepare("INSERT INTO templateuri (abonat_id, template_global_id, template_global_denumire, tip, denumire, descriere, "
                 "fisier_nume, fisier_mime, fisier_dimensiune, fisier_cheie) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(m_abonat, templates[2], std::string(predare.denumire), std::string(predare.categorie),
                 std::string(predare.denumire), std::string(predare.descriere), std::string(predare.fileName),
                 mimeTypeForFileName(predare.fileName), static_cast<std::int64_t>(predareBytes.size()), files.store(predareBytes))
        .run();
}

} // namespace

DemoCredentials seedDemo(Storage &storage, PasswordHasher &hasher)
{
    DemoCredentials credentials{demoEmail, newPassword(), false};
    const std::string hash = hasher.hash(credentials.password, HashPurpose::OtherWork);

    StoredFiles files(storage.files());
    auto access = storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    if (const auto existing = findCredentials(db, demoEmail)) {
        storePassword(db, existing->abonatId, hash, false);
    } else {
        // The demo is for trying the application out: it does not ask for a password change.
        const std::int64_t abonatId = insertAccount(
            db, {.email = demoEmail, .denumire = "SC Demo Soft Consulting SRL", .superadmin = false, .passwordIsDefault = false}, hash);
        db.prepare("UPDATE abonati SET cif = ?, adresa = ?, nume_contact = ?, telefon_contact = ?, email_contact = ? WHERE id = ?")
            .bindAll(std::string("RO12345678"), std::string("Str. Memorandumului nr. 28, Cluj-Napoca"),
                     std::string("Andrei Popescu"), std::string("0740 123 456"), std::string("office@demosoft.example.ro"),
                     abonatId)
            .run();
        DemoBuilder(db, abonatId, currentYear()).build(files);
        credentials.created = true;
    }
    transaction.commit();
    files.keep();
    return credentials;
}
