/*
 * Fills a new demo subscriber with sample registers and a document library, and resets the
 * passwords of both demo accounts on every run. seedDemo hashes two fresh passwords. Then, under
 * the storage lock and one Transaction, it creates or updates the super administrator and the
 * subscriber; only a subscriber that did not exist is built by DemoBuilder. build runs its steps
 * in a fixed order, because later steps read ids that earlier ones keep in members. Dates come
 * from one DemoCalendar, and StoredFiles deletes the written files unless keep() follows the
 * commit.
 */
#include "demo_seed.h"

#include "accounts.h"
#include "demo_images.h"
#include "docx_writer.h"
#include "passwords.h"
#include "records.h"
#include "secrets.h"
#include "storage.h"
#include "text.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Formats a zero-padded "yyyy-MM-dd": year 7, month 3, day 9 gives "0007-03-09". The ints are
// printed as given, with no calendar check. A year of more than four digits makes the text longer
// than ten characters, and documentDate's fixed positions depend on that length.
std::string isoDate(int year, int month, int day)
{
    // Room for any three ints, so that no value can cut the text short.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// One entry of the shared template library. categorie is stored as the global template's category
// and reused as the tip of personal copies and documents made from it. A null sursa becomes SQL
// NULL. content becomes the .docx through buildDocx, with paragraphs given as {text, bold,
// centered, pointSize}; a size left out stays 12.
struct DemoTemplate {
    const char *categorie;
    const char *denumire;
    const char *descriere;
    const char *sursa;
    const char *tags;
    const char *fileName;
    std::vector<DocxParagraph> content;
};

// Builds a new vector on each call, so callers that need several entries keep a copy. The order
// matters. addTemplates inserts in this order, so m_templates[i] is the id of entry i, and
// addLibrary and addLibraryExamples pick entries 0 to 4 by position. Inserting or moving an entry
// changes which template those rows point at. Two entries share the category cerere.
std::vector<DemoTemplate> demoTemplates()
{
    return {
        {"cerere",
         "Cerere de concediu de odihnă",
         "Model de cerere pentru efectuarea concediului de odihnă anual.",
         "Legea nr. 53/2003 – Codul muncii, art. 144–148",
         "concediu, resurse umane, salariat",
         "Cerere_concediu_odihna.docx",
         {{"CERERE", true, true, 16},
          {"Către: Conducerea societății", false, false},
          {"Subsemnatul/Subsemnata ____________________, angajat(ă) în funcția de ____________________, vă rog să-mi "
           "aprobați efectuarea a ____ zile de concediu de odihnă, în perioada ____.____.________ – "
           "____.____.________.",
           false, false},
          {"Data: ____.____.________", false, false},
          {"Semnătura: ____________________", false, false}}},
        {"adeverinta",
         "Adeverință de salariat",
         "Adeverință care atestă calitatea de salariat și vechimea în muncă.",
         nullptr,
         "salariat, vechime, resurse umane",
         "Adeverinta_salariat.docx",
         {{"ADEVERINȚĂ", true, true, 16},
          {"Prin prezenta se adeverește că domnul/doamna ____________________, CNP ________________, este angajat(ă) "
           "al(a) societății noastre cu contract individual de muncă pe durată nedeterminată, în funcția de "
           "____________________.",
           false, false},
          {"Prezenta adeverință s-a eliberat pentru a-i servi la ____________________.", false, false},
          {"Director,", true, false}}},
        {"proces_verbal",
         "Proces-verbal de predare-primire",
         "Model pentru predarea și primirea de echipamente sau documente.",
         nullptr,
         "predare, primire, echipamente, inventar",
         "PV_predare_primire.docx",
         {{"PROCES-VERBAL DE PREDARE-PRIMIRE", true, true, 14},
          {"Încheiat astăzi, ____.____.________, între:", false, false},
          {"Predător: ____________________", false, false},
          {"Primitor: ____________________", false, false},
          {"Obiectul predării: ____________________", false, false},
          {"Am predat,                                        Am primit,", true, false}}},
        {"nota_interna",
         "Notă internă",
         "Comunicare internă între departamente.",
         nullptr,
         "comunicare internă, departamente",
         "Nota_interna.docx",
         {{"NOTĂ INTERNĂ", true, true, 14},
          {"Nr. ______ din ____.____.________", false, true},
          {"Către: ____________________", false, false},
          {"De la: ____________________", false, false},
          {"Subiect: ____________________", false, false}}},
        {"decizie",
         "Decizie de numire în funcție",
         "Decizia conducerii privind numirea unei persoane într-o funcție.",
         "Legea nr. 53/2003 – Codul muncii",
         "decizie, numire, conducere",
         "Decizie_numire.docx",
         {{"DECIZIA nr. ______ din ____.____.________", true, true, 14},
          {"Administratorul societății, având în vedere prevederile Legii nr. 53/2003 – Codul muncii,", false, false},
          {"DECIDE:", true, true},
          {"Art. 1. Începând cu data de ____.____.________, domnul/doamna ____________________ se numește în funcția "
           "de "
           "____________________.",
           false, false},
          {"Art. 2. Prezenta decizie se comunică persoanei în cauză.", false, false}}},
        {"contract",
         "Contract de prestări servicii",
         "Model general de contract de prestări servicii între două societăți.",
         "Codul civil, art. 1.166 și următoarele",
         "prestări servicii, contract, model",
         "Contract_prestari_servicii.docx",
         {{"CONTRACT DE PRESTĂRI SERVICII", true, true, 16},
          {"nr. ______ din ____.____.________", false, true},
          {"1. Părțile: ____________________, în calitate de prestator, și ____________________, în calitate de "
           "beneficiar.",
           false, false},
          {"2. Obiectul contractului: ____________________.", false, false},
          {"3. Prețul: ________ lei, plătibil în ____ zile de la facturare.", false, false},
          {"4. Durata: de la ____.____.________ până la ____.____.________.", false, false}}},
        {"cerere",
         "Cerere de eliberare a unei adeverințe",
         "Cererea salariatului pentru eliberarea unei adeverințe.",
         nullptr,
         "cerere, adeverință, resurse umane",
         "Cerere_adeverinta.docx",
         {{"CERERE", true, true, 16},
          {"Subsemnatul/Subsemnata ____________________, angajat(ă) în funcția de ____________________, vă rog să-mi "
           "eliberați o adeverință din care să rezulte ____________________, necesară la ____________________.",
           false, false},
          {"Data: ____.____.________          Semnătura: ____________________", false, false}}},
        {"declaratie",
         "Declarație pe propria răspundere",
         "Declarație de uz general, dată sub sancțiunea legii penale.",
         "Codul penal, art. 326 – falsul în declarații",
         "declarație, răspundere",
         "Declaratie_proprie_raspundere.docx",
         {{"DECLARAȚIE PE PROPRIA RĂSPUNDERE", true, true, 14},
          {"Subsemnatul/Subsemnata ____________________, CNP ________________, domiciliat(ă) în ____________________, "
           "declar pe propria răspundere, cunoscând prevederile art. 326 din Codul penal privind falsul în declarații, "
           "că ____________________.",
           false, false},
          {"Data: ____.____.________          Semnătura: ____________________", false, false}}},
        {"alt_document",
         "Împuternicire",
         "Împuternicirea unei persoane să reprezinte societatea.",
         nullptr,
         "împuternicire, reprezentare",
         "Imputernicire.docx",
         {{"ÎMPUTERNICIRE", true, true, 14},
          {"Subscrisa ____________________, cu sediul în ____________________, reprezentată prin ____________________, "
           "împuternicește pe domnul/doamna ____________________ să o reprezinte în fața ____________________.",
           false, false},
          {"Data: ____.____.________          Semnătura și ștampila: ____________________", false, false}}},
    };
}

// A module of a demo catalogue: its title and its text with placeholders.
struct ModuleText {
    // titlu names the module in its catalogue. continut holds {{name}} placeholders, which
    // filled() replaces for the saved content of contract 128.
    const char *titlu;
    const char *continut;
};

// Built on the first call and returned by reference after that. Position i becomes catalogue order
// i + 1 and m_contractModules[i]. addContracts attaches positions 0, 1 and 3, addRegisterExamples
// attaches 0, 1, 2, 3 and 5, and saveFirstContractContent edits position 4, so these six entries
// must keep their order.
const std::vector<ModuleText> &contractModuleTexts()
{
    static const std::vector<ModuleText> modules{
        {"Părțile contractante",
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
        {"Dispoziții finale",
         "Prezentul contract s-a încheiat în două exemplare originale, câte unul pentru fiecare parte."},
    };
    return modules;
}

// Three PV modules. Most PVs take all three; pvPredare takes only positions 0 and 2.
const std::vector<ModuleText> &pvModuleTexts()
{
    static const std::vector<ModuleText> modules{
        {"Părțile", "Încheiat astăzi, {{data_pv}}, între SC Demo Soft Consulting SRL, în calitate de prestator, și "
                    "{{client_denumire}} (CIF {{client_cif}}), în calitate de beneficiar, în baza contractului nr. "
                    "{{contract_numar}} – {{contract_titlu}}."},
        {"Servicii prestate",
         "În perioada {{perioada_referinta}} au fost prestate serviciile prevăzute în contract, în valoare totală de "
         "{{valoare_totala}} {{moneda}}."},
        {"Concluzii",
         "Beneficiarul declară că serviciile aferente lunii {{luna_referinta}} {{an_referinta}} au fost prestate "
         "integral "
         "și nu are obiecțiuni. Procesul verbal nr. {{numar_pv}} („{{titlu_pv}}”) s-a încheiat în două exemplare."},
    };
    return modules;
}

// A module's text may hold "\n" line breaks. Every demo letter takes all three modules in this
// order.
const std::vector<ModuleText> &letterModuleTexts()
{
    static const std::vector<ModuleText> modules{
        {"Destinatar", "Către: {{destinatar}}\nÎn atenția: {{client_contact}}\nAdresa: {{client_adresa}}"},
        {"Conținut",
         "Nr. {{numar_adresa}} din {{data_adresa}}\nReferitor la: {{subiect}}\n\nStimată doamnă / Stimate domn,\n\n"
         "Prin prezenta vă aducem la cunoștință cele de mai sus și vă rugăm să ne transmiteți răspunsul "
         "dumneavoastră."},
        {"Încheiere", "Vă mulțumim pentru colaborare și vă stăm la dispoziție pentru orice informații suplimentare."},
    };
    return modules;
}

// Text in which every {{name}} of `values` is replaced by its value, as the app fills a module.
std::string filled(std::string text, const std::vector<std::pair<std::string, std::string>> &values)
{
    // Names are replaced one at a time, each one everywhere in the text. The next search starts
    // just past the inserted value, so a value that contains its own placeholder is not replaced
    // again. For example, "{{a}}-{{a}}" with a = "x" becomes "x-x" in two passes of the inner
    // loop. Placeholders with no entry stay in the text. A value holding the placeholder of a
    // later name is filled when that name's turn comes.
    for (const auto &[name, value] : values) {
        const std::string placeholder = "{{" + name + "}}";
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// "yyyy-MM-dd" written as the documents show dates: "dd.MM.yyyy".
std::string documentDate(const std::string &iso)
{
    // Reads fixed positions: "0007-03-09" gives "09.03.0007". The input needs at least eight
    // characters, or substr throws std::out_of_range. It is read correctly only in the
    // ten-character form that isoDate makes.
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

// Files written for the demo; removed again if the transaction does not commit.
class StoredFiles {
public:
    // Keeps a reference, so the FileStore must outlive this object. Copying is deleted, so only
    // one object removes each key.
    explicit StoredFiles(FileStore &files) : m_files(files) {}
    // Runs on every exit, including stack unwinding when the build throws; unless keep() was
    // called, every key stored so far is removed. In seedDemo this object is declared before the
    // lock and the transaction, so it is destroyed after both.
    ~StoredFiles()
    {
        if (!m_kept)
            for (const std::string &key : m_keys)
                m_files.remove(key);
    }
    StoredFiles(const StoredFiles &) = delete;
    StoredFiles &operator=(const StoredFiles &) = delete;

    // The FileStore chooses the key. The key is recorded before it is returned, so if the row that
    // names it then fails to insert, the destructor still removes the file.
    std::string store(const std::string &bytes)
    {
        m_keys.push_back(m_files.store(bytes));
        return m_keys.back();
    }
    // Call only after the transaction has committed; once this is set, no stored file is removed.
    void keep() { m_kept = true; }

private:
    FileStore &m_files;
    std::vector<std::string> m_keys;
    bool m_kept = false;
};

// The day the demo is made, from which the registers' recent dates are counted.
class DemoCalendar {
public:
    // Reads the clock once, in local time. Every date of one run counts from this day, even if the
    // run crosses midnight.
    DemoCalendar()
    {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &m_today);
    }

    [[nodiscard]] int year() const { return m_today.tm_year + 1900; }

    // The date `days` after today (before it when negative).
    [[nodiscard]] std::string fromToday(int days) const
    {
        // Adds to the day of the month and lets mktime normalise. For example, from day 25 of a
        // 30-day month, 10 days gives tm_mday 35, which becomes day 5 of the next month. Negative
        // sums go back across months and years. tm_isdst = -1 lets mktime work out summer time
        // itself, and the normalised fields of day are read, not the returned time.
        std::tm day = m_today;
        day.tm_mday += days;
        day.tm_hour = 12; // at noon, a change to or from summer time cannot move the date
        day.tm_isdst = -1;
        std::mktime(&day);
        return isoDate(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    }

    // A date of this year (or of another, `yearOffset` years away).
    [[nodiscard]] std::string ofYear(int month, int day, int yearOffset = 0) const
    {
        // Nothing is normalised here, so the caller gives a month and day that exist in that year,
        // as the calls with (2, 28, 1) and (12, 31, -1) do.
        return isoDate(year() + yearOffset, month, day);
    }

private:
    std::tm m_today{};
};

// What a personal document or a personal template says about its file and origin.
struct FileRow {
    // For a file made without any template, templateGlobalId and templateName are both empty. For
    // a document made from a personal template, only templateName is set (see fromOwn). bytes are
    // stored through StoredFiles when the row is inserted, and their length is saved as the file
    // size.
    std::optional<std::int64_t> templateGlobalId;
    std::optional<std::string> templateName;
    std::string tip;
    std::string name; // titlu of a document, denumire of a template
    std::string fileName;
    std::string bytes;
};

// A contract of the demo, registered and started on the same day.
struct ContractRow {
    // Fields for addContract. registered fills both the registration date and the start date, and
    // a null observatii is inserted as a JSON null.
    std::int64_t client;
    std::int64_t category;
    const char *numar;
    const char *titlu;
    std::string registered;
    std::string end;
    const char *periodicity;
    int value;
    const char *status;
    const char *observatii = nullptr;
};

// A personal document besides its FileRow.
struct DocumentDetails {
    // An absent numar, data or observatii is inserted as SQL NULL; status stays "draft" unless the
    // caller sets it.
    std::optional<std::string> numar;
    std::optional<std::string> data;
    std::optional<std::string> observatii;
    std::string status = "draft";
};

// Inserts all rows of one subscriber. Every row carries m_abonat except the shared
// templates_global rows. Members start at zero or empty and are filled by build's steps. A step
// that reads a member must run after the step that sets it: attach needs the module ids, the PVs
// need m_contractLunar, and the library examples need m_templates.
class DemoBuilder {
public:
    DemoBuilder(Database &db, std::int64_t abonatId, const DemoCalendar &calendar)
        : m_db(db), m_abonat(abonatId), m_calendar(calendar)
    {}

    void build(StoredFiles &files);

private:
    // Inserts one JSON row of the given table for this subscriber and returns the id that
    // RecordTable::insert gives back.
    std::int64_t add(const RecordTable &records, const Json &body) { return records.insert(m_db, m_abonat, body); }
    void attach(const std::string &linkTable, const std::string &idColumn, std::int64_t documentId,
                const std::vector<std::int64_t> &modules);
    std::vector<std::int64_t> addModules(Catalogue catalogue, const std::vector<ModuleText> &modules);
    std::vector<std::int64_t> addTemplates(StoredFiles &files);
    std::int64_t addContract(const ContractRow &row);
    std::int64_t addPersonalTemplate(StoredFiles &files, const FileRow &row,
                                     const std::optional<std::string> &descriere);
    void addDocument(StoredFiles &files, const FileRow &row, const DocumentDetails &details);

    void addReferenceData();
    void addContracts();
    void addPvs();
    void addLetters();
    void addLibrary(StoredFiles &files);
    void addRegisterExamples();
    void addLibraryExamples(StoredFiles &files);
    void saveFirstContractContent(std::int64_t contractId, const std::string &registered, const std::string &end);
    void addSignatureAndStamp();

    Database &m_db;
    std::int64_t m_abonat;
    const DemoCalendar &m_calendar;

    // Rows the later steps refer to.
    std::int64_t m_alfa = 0, m_cabinet = 0, m_beta = 0, m_primarie = 0;
    std::int64_t m_mentenanta = 0, m_dezvoltare = 0, m_consultanta = 0;
    // Module ids in catalogue order: index i is position i of the matching *ModuleTexts() list.
    std::vector<std::int64_t> m_contractModules, m_pvModules, m_letterModules;
    // Contract 125, set by addContracts and named by the PVs of addPvs.
    std::int64_t m_contractLunar = 0;
    // Global template ids, in demoTemplates() order.
    std::vector<std::int64_t> m_templates;
    std::int64_t m_personalPredare = 0;
};

// Writes one link row per module. pozitie and ordine are both its 0-based index, so the modules
// appear in the vector's order, and an empty vector adds nothing. linkTable and idColumn are
// pasted into the SQL text while the values are bound, so they must be the table and column names
// this file passes.
void DemoBuilder::attach(const std::string &linkTable, const std::string &idColumn, std::int64_t documentId,
                         const std::vector<std::int64_t> &modules)
{
    for (std::size_t position = 0; position < modules.size(); ++position)
        m_db.prepare("INSERT INTO " + linkTable + " (" + idColumn +
                     ", abonat_id, pozitie, modul_id, ordine) VALUES (?, ?, ?, ?, ?)")
            .bindAll(documentId, m_abonat, static_cast<std::int64_t>(position), modules[position],
                     static_cast<std::int64_t>(position))
            .run();
}

// Catalogue order is 1-based (ordine = i + 1), while the returned ids keep 0-based positions:
// ids[2] is the module with ordine 3.
std::vector<std::int64_t> DemoBuilder::addModules(Catalogue catalogue, const std::vector<ModuleText> &modules)
{
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < modules.size(); ++i)
        ids.push_back(
            add(moduleTable(catalogue),
                {{"titlu", modules[i].titlu}, {"continut", modules[i].continut}, {"ordine", static_cast<int>(i) + 1}}));
    return ids;
}

// For each template, builds its .docx and stores the bytes first. It then inserts the global row
// with the returned key, the MIME type from the file name and the byte count as the size.
// templates_global rows carry no abonat_id; they make up the shared library. The ids come back in
// demoTemplates() order.
std::vector<std::int64_t> DemoBuilder::addTemplates(StoredFiles &files)
{
    std::vector<std::int64_t> ids;
    for (const DemoTemplate &demo : demoTemplates()) {
        const std::string bytes = buildDocx(demo.content);
        const std::string key = files.store(bytes);
        ids.push_back(
            m_db.prepare(
                    "INSERT INTO templates_global (categorie, denumire, descriere, sursa_oficiala, tags, fisier_nume, "
                    "fisier_mime, fisier_dimensiune, fisier_cheie) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")
                .bindAll(std::string(demo.categorie), std::string(demo.denumire), std::string(demo.descriere),
                         demo.sursa ? SqlValue(std::string(demo.sursa)) : SqlValue(nullptr), std::string(demo.tags),
                         std::string(demo.fileName), mimeTypeForFileName(demo.fileName),
                         static_cast<std::int64_t>(bytes.size()), key)
                .insertedId());
    }
    return ids;
}

// Registration and start fall on the same day. Every contract made here gets aplica_semnatura
// true, and a null observatii when the row has none.
std::int64_t DemoBuilder::addContract(const ContractRow &row)
{
    return add(contractTable(), {{"client_id", row.client},
                                 {"categorie_id", row.category},
                                 {"numar_contract", row.numar},
                                 {"titlu", row.titlu},
                                 {"data_inregistrare", row.registered},
                                 {"data_inceput", row.registered},
                                 {"data_sfarsit", row.end},
                                 {"tip_periodicitate", row.periodicity},
                                 {"valoare_totala", row.value},
                                 {"status", row.status},
                                 {"observatii", row.observatii ? Json(row.observatii) : Json()},
                                 {"aplica_semnatura", true}});
}

// In both overloads, an empty optional becomes SQL NULL; otherwise its value is bound.
SqlValue optionalValue(const std::optional<std::string> &text)
{
    return text ? SqlValue(*text) : SqlValue(nullptr);
}

SqlValue optionalValue(const std::optional<std::int64_t> &number)
{
    return number ? SqlValue(*number) : SqlValue(nullptr);
}

// files.store runs while the arguments are bound, so the file is written before the INSERT. If the
// INSERT fails, the key is already in StoredFiles and is removed when it is destroyed. descriere
// is passed apart from FileRow because documents have no description.
std::int64_t DemoBuilder::addPersonalTemplate(StoredFiles &files, const FileRow &row,
                                              const std::optional<std::string> &descriere)
{
    return m_db
        .prepare("INSERT INTO templateuri (abonat_id, template_global_id, template_global_denumire, tip, denumire, "
                 "descriere, "
                 "fisier_nume, fisier_mime, fisier_dimensiune, fisier_cheie) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                 "RETURNING id")
        .bindAll(m_abonat, optionalValue(row.templateGlobalId), optionalValue(row.templateName), row.tip, row.name,
                 optionalValue(descriere), row.fileName, mimeTypeForFileName(row.fileName),
                 static_cast<std::int64_t>(row.bytes.size()), files.store(row.bytes))
        .insertedId();
}

// Handles the file as addPersonalTemplate does. The row's templateName goes to template_denumire,
// and the absent details become NULL.
void DemoBuilder::addDocument(StoredFiles &files, const FileRow &row, const DocumentDetails &details)
{
    m_db.prepare(
            "INSERT INTO documente_mele (abonat_id, template_global_id, template_denumire, tip, titlu, numar_document, "
            "data_document, fisier_nume, fisier_mime, fisier_dimensiune, fisier_cheie, observatii, status) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(m_abonat, optionalValue(row.templateGlobalId), optionalValue(row.templateName), row.tip, row.name,
                 optionalValue(details.numar), optionalValue(details.data), row.fileName,
                 mimeTypeForFileName(row.fileName), static_cast<std::int64_t>(row.bytes.size()), files.store(row.bytes),
                 optionalValue(details.observatii), details.status)
        .run();
}

// Adds four clients, three categories, four services and the three module catalogues. Client and
// category ids are kept for the registers; service ids are not, since no later row refers to a
// service. The clients differ in their optional fields: only m_alfa has bank details, and
// m_primarie has no reg_com, cod_client, telefon or email.
void DemoBuilder::addReferenceData()
{
    m_alfa = add(clientTable(), {{"denumire", "SC Alfa Construct SRL"},
                                 {"cif", "RO15478963"},
                                 {"reg_com", "J12/1234/2010"},
                                 {"cod_client", "CL-001"},
                                 {"adresa", "Str. Fabricii nr. 12"},
                                 {"localitate", "Cluj-Napoca"},
                                 {"judet", "Cluj"},
                                 {"tara", "Romania"},
                                 {"nume_contact", "Ioana Marinescu"},
                                 {"telefon", "0264 555 101"},
                                 {"email", "contact@alfaconstruct.ro"},
                                 {"banca", "Banca Transilvania"},
                                 {"iban", "RO49BTRL0130120212345601"}});
    m_cabinet = add(clientTable(), {{"denumire", "Cabinet Medical Dr. Pop Maria"},
                                    {"cif", "32145698"},
                                    {"cod_client", "CL-002"},
                                    {"adresa", "Bd. 21 Decembrie 1989 nr. 45"},
                                    {"localitate", "Cluj-Napoca"},
                                    {"judet", "Cluj"},
                                    {"tara", "Romania"},
                                    {"nume_contact", "Maria Pop"},
                                    {"telefon", "0722 111 222"},
                                    {"email", "cabinet.pop@example.ro"}});
    m_beta = add(clientTable(), {{"denumire", "SC Beta Logistic SRL"},
                                 {"cif", "RO28877665"},
                                 {"reg_com", "J40/9876/2015"},
                                 {"cod_client", "CL-003"},
                                 {"adresa", "Șos. Pipera nr. 1"},
                                 {"localitate", "București"},
                                 {"judet", "București"},
                                 {"tara", "Romania"},
                                 {"nume_contact", "Radu Ionescu"},
                                 {"telefon", "021 310 20 30"},
                                 {"email", "office@betalogistic.ro"}});
    m_primarie = add(clientTable(), {{"denumire", "Primăria Comunei Florești"},
                                     {"cif", "4485331"},
                                     {"adresa", "Str. Avram Iancu nr. 170"},
                                     {"localitate", "Florești"},
                                     {"judet", "Cluj"},
                                     {"tara", "Romania"},
                                     {"nume_contact", "Registratura"}});

    // m_mentenanta is the category of contracts 125, 128, 10 and 9, and 128's saved content
    // repeats its obiect text.
    m_mentenanta = add(categoryTable(), {{"tip", "Prestări servicii IT"},
                                         {"obiect", "mentenanța sistemelor informatice și asistență tehnică"},
                                         {"descriere", "Contracte lunare de mentenanță"}});
    m_dezvoltare =
        add(categoryTable(), {{"tip", "Dezvoltare software"},
                              {"obiect", "dezvoltarea și implementarea unei aplicații software la comandă"}});
    // m_consultanta is used by contract 127 and by C-10 and C-9; m_dezvoltare only by 126.
    m_consultanta = add(categoryTable(),
                        {{"tip", "Consultanță"}, {"obiect", "servicii de consultanță în securitatea informatică"}});

    add(serviceTable(),
        {{"denumire", "Mentenanță lunară sisteme IT"}, {"unitate_masura", "lună"}, {"pret_unitar", 1500}});
    add(serviceTable(), {{"denumire", "Oră de consultanță"}, {"unitate_masura", "oră"}, {"pret_unitar", 250}});
    add(serviceTable(), {{"denumire", "Instalare stație de lucru"}, {"unitate_masura", "buc"}, {"pret_unitar", 300}});
    add(serviceTable(), {{"denumire", "Licență antivirus (1 an)"}, {"unitate_masura", "buc"}, {"pret_unitar", 180}});

    // Built before any contract, PV or letter, because attach reads these vectors by position.
    m_contractModules = addModules(Catalogue::Contract, contractModuleTexts());
    m_pvModules = addModules(Catalogue::Pv, pvModuleTexts());
    m_letterModules = addModules(Catalogue::Adresa, letterModuleTexts());
}

void DemoBuilder::addContracts()
{
    // Dates of the year the demo is made; yearOffset reaches into the next year for the end of
    // 126.
    const auto date = [this](int month, int day, int yearOffset = 0) {
        return m_calendar.ofYear(month, day, yearOffset);
    };
    const int year = m_calendar.year();
    // Contract 125 is monthly, with automatic regeneration from month 1 of this year. Its value,
    // 1500, equals the monthly service price and each PV of addPvs.
    m_contractLunar = add(contractTable(), {{"client_id", m_alfa},
                                            {"categorie_id", m_mentenanta},
                                            {"numar_contract", "125"},
                                            {"titlu", "Contract de mentenanță IT"},
                                            {"data_inregistrare", date(1, 6)},
                                            {"data_inceput", date(1, 6)},
                                            {"data_sfarsit", date(12, 31)},
                                            {"tip_periodicitate", "lunar"},
                                            {"regenerare_automata", true},
                                            {"luna_regenerare", 1},
                                            {"an_regenerare", year},
                                            {"valoare_totala", 1500},
                                            {"status", "activ"},
                                            {"aplica_semnatura", true}});
    // Contract 126 runs from month 3, day 1 to month 2, day 28 of the next year, in EUR.
    const std::int64_t contractAnual = add(contractTable(), {{"client_id", m_beta},
                                                             {"categorie_id", m_dezvoltare},
                                                             {"numar_contract", "126"},
                                                             {"titlu", "Dezvoltare aplicație de gestiune a stocurilor"},
                                                             {"data_inregistrare", date(3, 1)},
                                                             {"data_inceput", date(3, 1)},
                                                             {"data_sfarsit", date(2, 28, 1)},
                                                             {"tip_periodicitate", "anual"},
                                                             {"valoare_totala", 48000},
                                                             {"moneda", "EUR"},
                                                             {"status", "activ"},
                                                             {"observatii", "Plata în patru tranșe."}});
    // Contract 127 is a one-off draft with no end date. Its registration day, month 6 day 2, is
    // the one addRegisterExamples compares with today.
    const std::int64_t contractDraft = add(contractTable(), {{"client_id", m_cabinet},
                                                             {"categorie_id", m_consultanta},
                                                             {"numar_contract", "127"},
                                                             {"titlu", "Audit de securitate informatică"},
                                                             {"data_inregistrare", date(6, 2)},
                                                             {"data_inceput", date(6, 2)},
                                                             {"tip_periodicitate", "unic"},
                                                             {"valoare_totala", 3500},
                                                             {"status", "draft"}});
    // Contracts 125 and 126 take every contract module, in catalogue order.
    attach("contract_module", "contract_id", m_contractLunar, m_contractModules);
    attach("contract_module", "contract_id", contractAnual, m_contractModules);
    // The draft takes positions 0, 1 and 3 only. It has neither the duration module (2), nor the
    // obligations (4) or final (5) modules.
    attach("contract_module", "contract_id", contractDraft,
           {m_contractModules[0], m_contractModules[1], m_contractModules[3]});
    // An annex attached to contract 125, dated on its registration day.
    add(attachedDocumentTable(), {{"contract_id", m_contractLunar},
                                  {"tip_document", "anexa"},
                                  {"titlu", "Anexa 1 – Lista echipamentelor"},
                                  {"numar_document", "1"},
                                  {"data_document", date(1, 6)}});
}

// Two PVs of contract 125, for months 1 and 2 of this year, each dated on the month's last day.
// The first is finished and the second a draft; both take all three PV modules.
void DemoBuilder::addPvs()
{
    const auto date = [this](int month, int day) { return m_calendar.ofYear(month, day); };
    // The reference year of both PVs.
    const int year = m_calendar.year();
    const std::int64_t pvIanuarie = add(pvTable(), {{"client_id", m_alfa},
                                                    {"categorie_id", m_mentenanta},
                                                    {"contract_id", m_contractLunar},
                                                    {"numar_pv", "45"},
                                                    {"titlu", "Proces verbal de recepție servicii"},
                                                    {"data_pv", date(1, 31)},
                                                    {"perioada_referinta_luna", 1},
                                                    {"perioada_referinta_an", year},
                                                    {"valoare_totala", 1500},
                                                    {"status", "finalizat"}});
    const std::int64_t pvFebruarie = add(pvTable(), {{"client_id", m_alfa},
                                                     {"categorie_id", m_mentenanta},
                                                     {"contract_id", m_contractLunar},
                                                     {"numar_pv", "46"},
                                                     {"titlu", "Proces verbal de recepție servicii"},
                                                     {"data_pv", date(2, 28)},
                                                     {"perioada_referinta_luna", 2},
                                                     {"perioada_referinta_an", year},
                                                     {"valoare_totala", 1500},
                                                     {"status", "draft"}});
    attach("pv_module", "pv_id", pvIanuarie, m_pvModules);
    attach("pv_module", "pv_id", pvFebruarie, m_pvModules);
}

// Letter 210 goes to client m_alfa. Letter 211 has no client and names its recipient in destinatar
// instead. Both take all three letter modules.
void DemoBuilder::addLetters()
{
    const auto date = [this](int month, int day) { return m_calendar.ofYear(month, day); };
    const std::int64_t adresaTarife = add(letterTable(), {{"client_id", m_alfa},
                                                          {"numar_adresa", "210"},
                                                          {"subiect", "Notificare privind actualizarea tarifelor"},
                                                          {"data_adresa", date(2, 10)},
                                                          {"status", "trimisa"}});
    const std::int64_t adresaItm = add(letterTable(), {{"numar_adresa", "211"},
                                                       {"subiect", "Solicitare de informații"},
                                                       {"data_adresa", date(3, 5)},
                                                       {"destinatar", "Inspectoratul Teritorial de Muncă Cluj"},
                                                       {"status", "draft"}});
    attach("adresa_module", "adresa_id", adresaTarife, m_letterModules);
    attach("adresa_module", "adresa_id", adresaItm, m_letterModules);
}

// Needs m_templates from addTemplates before anything else here. The document and the personal
// copy each store their own freshly built .docx, apart from the global template's file.
void DemoBuilder::addLibrary(StoredFiles &files)
{
    // A document made from the library and a personal copy of a template, so that every screen
    // has something to show.
    m_templates = addTemplates(files);
    // A copy of entry 0, whose id is m_templates.front() because both follow demoTemplates()
    // order. The document keeps the template's name and category and gets only a date, so it stays
    // a draft with no number.
    const DemoTemplate cerere = demoTemplates().front();
    addDocument(files,
                {m_templates.front(), cerere.denumire, cerere.categorie, "Cerere concediu – Andrei Popescu",
                 cerere.fileName, buildDocx(cerere.content)},
                {.data = m_calendar.ofYear(7, 1)});
    // Entry 2 becomes a personal copy with the same name and description; its id is kept in
    // m_personalPredare.
    const DemoTemplate predare = demoTemplates()[2];
    m_personalPredare = addPersonalTemplate(files,
                                            {m_templates[2], predare.denumire, predare.categorie, predare.denumire,
                                             predare.fileName, buildDocx(predare.content)},
                                            predare.descriere);
}

// Records that show what each register does with its cases: every status, a contract that
// ended yesterday, numbers that sort as numbers or as texts, a PV of December, one without a
// reference period, letters of one day. Registration and document dates count back from the
// day the demo is made.
void DemoBuilder::addRegisterExamples()
{
    // The register's newest entry: registered today, or on the day of the newest older contract
    // (127, 2 June) when the demo is made before it; on that day its number, 128, goes first.
    const std::string newest = std::max(m_calendar.fromToday(0), m_calendar.ofYear(6, 2));
    // The newest day above compares zero-padded "yyyy-MM-dd" texts, whose character order is date
    // order. Contract 128 runs from that day to the last day of next year.
    const std::string newestEnd = m_calendar.ofYear(12, 31, 1);
    // Contract 128: its content is filled by saveFirstContractContent, and pvPredare is linked to
    // it.
    const std::int64_t suport = addContract({.client = m_beta,
                                             .category = m_mentenanta,
                                             .numar = "128",
                                             .titlu = "Contract de suport tehnic și administrare rețea",
                                             .registered = newest,
                                             .end = newestEnd,
                                             .periodicity = "anual",
                                             .value = 9600,
                                             .status = "activ"});
    // Contracts 10 and 9 share this registration day. As texts "10" sorts before "9"; as numbers
    // it sorts after. Both end 345 days from today, which is 365 days after their registration.
    const std::string twentyDaysAgo = m_calendar.fromToday(-20);
    const std::int64_t gazduire =
        addContract({.client = m_primarie,
                     .category = m_mentenanta,
                     .numar = "10",
                     .titlu = "Contract de găzduire a site-ului web",
                     .registered = twentyDaysAgo,
                     .end = m_calendar.fromToday(345),
                     .periodicity = "anual",
                     .value = 2400,
                     .status = "suspendat",
                     .observatii = "Suspendat la cererea beneficiarului până la aprobarea bugetului."});
    const std::int64_t licente = addContract({.client = m_cabinet,
                                              .category = m_mentenanta,
                                              .numar = "9",
                                              .titlu = "Contract de furnizare licențe antivirus",
                                              .registered = twentyDaysAgo,
                                              .end = m_calendar.fromToday(345),
                                              .periodicity = "unic",
                                              .value = 900,
                                              .status = "reziliat",
                                              .observatii = "Reziliat prin acordul părților."});
    // Contracts C-10 and C-9 share this day 200 days back, the same number pair with a prefix. C-9
    // ended 30 days ago and is marked expirat.
    const std::string longAgo = m_calendar.fromToday(-200);
    // Still marked active, though it ended yesterday.
    const std::int64_t gdpr = addContract({.client = m_alfa,
                                           .category = m_consultanta,
                                           .numar = "C-10",
                                           .titlu = "Consultanță pentru conformitatea GDPR",
                                           .registered = longAgo,
                                           .end = m_calendar.fromToday(-1),
                                           .periodicity = "unic",
                                           .value = 6000,
                                           .status = "activ"});
    const std::int64_t instruire = addContract({.client = m_beta,
                                                .category = m_consultanta,
                                                .numar = "C-9",
                                                .titlu = "Instruirea personalului în securitate informatică",
                                                .registered = longAgo,
                                                .end = m_calendar.fromToday(-30),
                                                .periodicity = "unic",
                                                .value = 2800,
                                                .status = "expirat"});
    // Contract 128 takes all six contract modules; the four others take all but the obligations
    // module at position 4.
    attach("contract_module", "contract_id", suport, m_contractModules);
    for (const std::int64_t id : {gazduire, licente, gdpr, instruire})
        attach("contract_module", "contract_id", id,
               {m_contractModules[0], m_contractModules[1], m_contractModules[2], m_contractModules[3],
                m_contractModules[5]});
    // Runs after attach, so the saved content and the links name the same module ids. The dates
    // passed are 128's own, for its placeholders.
    saveFirstContractContent(suport, newest, newestEnd);

    const int year = m_calendar.year();
    // PV 44 belongs to the previous year: it is dated on that year's last day, covers month 12 of
    // year - 1 and names no contract.
    const std::int64_t pvDecembrie = add(pvTable(), {{"client_id", m_alfa},
                                                     {"categorie_id", m_mentenanta},
                                                     {"numar_pv", "44"},
                                                     {"titlu", "Proces verbal de recepție servicii"},
                                                     {"data_pv", m_calendar.ofYear(12, 31, -1)},
                                                     {"perioada_referinta_luna", 12},
                                                     {"perioada_referinta_an", year - 1},
                                                     {"valoare_totala", 1500},
                                                     {"status", "trimis"},
                                                     {"aplica_semnatura", true}});
    // PV 48 has no reference month or year and is dated on contract 128's registration day. It
    // takes PV modules 0 and 2.
    const std::int64_t pvPredare = add(pvTable(), {{"client_id", m_beta},
                                                   {"categorie_id", m_mentenanta},
                                                   {"contract_id", suport},
                                                   {"numar_pv", "48"},
                                                   {"titlu", "Proces verbal de predare-primire echipamente"},
                                                   {"data_pv", newest},
                                                   {"status", "finalizat"},
                                                   {"observatii", "Predate trei stații de lucru și un server."}});
    attach("pv_module", "pv_id", pvDecembrie, m_pvModules);
    attach("pv_module", "pv_id", pvPredare, {m_pvModules[0], m_pvModules[2]});

    // Letters 7 and 12 share the date a week ago. Letter 7 is archived and linked to m_beta;
    // letter 12 has only a recipient and carries the signature flag.
    const std::string aWeekAgo = m_calendar.fromToday(-7);
    const std::int64_t raspuns = add(letterTable(), {{"client_id", m_beta},
                                                     {"categorie_id", m_mentenanta},
                                                     {"numar_adresa", "7"},
                                                     {"subiect", "Răspuns la solicitarea de ofertă"},
                                                     {"data_adresa", aWeekAgo},
                                                     {"status", "arhivata"}});
    const std::int64_t certificat =
        add(letterTable(), {{"numar_adresa", "12"},
                            {"subiect", "Cerere de eliberare a certificatului de atestare fiscală"},
                            {"data_adresa", aWeekAgo},
                            {"destinatar", "Administrația Județeană a Finanțelor Publice Cluj"},
                            {"status", "trimisa"},
                            {"aplica_semnatura", true}});
    attach("adresa_module", "adresa_id", raspuns, m_letterModules);
    attach("adresa_module", "adresa_id", certificat, m_letterModules);
}

// The content the preview saves for the contract 128: its modules with the placeholders filled,
// one section edited by hand, and the signatories.
void DemoBuilder::saveFirstContractContent(std::int64_t contractId, const std::string &registered,
                                           const std::string &end)
{
    // Values for every placeholder of the contract modules, written as literals. They repeat
    // m_beta's row (address joined with locality and county), contract 128's number, title and
    // total, and m_mentenanta's obiect, so a change to those rows must be made here too. The total
    // is shown as the monthly value as well, and the dates arrive as "yyyy-MM-dd" and are written
    // as "dd.MM.yyyy".
    const std::vector<std::pair<std::string, std::string>> values{
        {"client_denumire", "SC Beta Logistic SRL"},
        {"client_cif", "RO28877665"},
        {"client_contact", "Radu Ionescu"},
        {"client_adresa", "Șos. Pipera nr. 1, București, București"},
        {"numar_contract", "128"},
        {"data_inregistrare", documentDate(registered)},
        {"titlu_contract", "Contract de suport tehnic și administrare rețea"},
        {"obiect_contract", "mentenanța sistemelor informatice și asistență tehnică"},
        {"data_inceput", documentDate(registered)},
        {"data_sfarsit", documentDate(end)},
        {"valoare_totala", "9600.00"},
        {"valoare_lunara", "9600.00"},
        {"moneda", "RON"},
    };
    // One object per module, followed by one signatories object.
    Json content = Json::array();
    const auto &modules = contractModuleTexts();
    // Entry i pairs module i's filled text with m_contractModules[i]. Both come from
    // contractModuleTexts(), so the sizes agree.
    for (std::size_t i = 0; i < modules.size(); ++i)
        content.push_back({{"titlu", modules[i].titlu},
                           {"continut", filled(modules[i].continut, values)},
                           {"modul_id", m_contractModules[i]}});
    // Position 4 is the obligations module; the appended sentence makes it differ from its
    // catalogue text.
    content[4]["continut"] = content[4]["continut"].get<std::string>() +
                             "\nPrestatorul intervine în cel mult 4 ore lucrătoare de la semnalarea unei defecțiuni.";
    // The _semnatari entry closes the list and asks for both signature and stamp;
    // addSignatureAndStamp stores those images at the end of build.
    content.push_back({{"_semnatari", true},
                       {"prestator", "PRESTATORUL DE SERVICII INFORMATICE,"},
                       {"beneficiar", "SC Beta Logistic SRL"},
                       {"beneficiar_functie", "Director general,"},
                       {"aplica_semnatura", true},
                       {"aplica_stampila", true}});
    // Stored as save_content stores what the app sends.
    m_db.prepare("UPDATE contracte SET continut_json = ? WHERE id = ? AND abonat_id = ?")
        .bindAll(content.dump(), contractId, m_abonat)
        .run();
}

// More of the library: personal templates of several types, and personal documents of several
// types and both statuses, some made from templates.
void DemoBuilder::addLibraryExamples(StoredFiles &files)
{
    // One copy for the whole function, which fromTemplate reads by reference.
    const auto templates = demoTemplates();
    // A FileRow for a copy of entry `index`. The same index gives its global id in m_templates;
    // the row takes the template's name and category, the given title and a fresh .docx of its
    // content.
    const auto fromTemplate = [&](std::size_t index, const char *titlu) {
        const DemoTemplate &origin = templates[index];
        return FileRow{m_templates[index], origin.denumire,          origin.categorie, titlu,
                       origin.fileName,    buildDocx(origin.content)};
    };
    // A personal copy of the internal note (entry 3), with its description.
    addPersonalTemplate(files, fromTemplate(3, templates[3].denumire), std::string(templates[3].descriere));

    const std::vector<DocxParagraph> contractModel{{"CONTRACT DE MENTENANȚĂ", true, true, 16},
                                                   {"nr. ______ din ____.____.________", false, true},
                                                   {"Prestatorul SC Demo Soft Consulting SRL asigură mentenanța lunară "
                                                    "a sistemelor informatice ale beneficiarului "
                                                    "____________________, pentru suma de ________ lei pe lună.",
                                                    false, false}};
    // No global id and no template name: this personal template does not come from the library.
    const FileRow ownContract{std::nullopt,
                              std::nullopt,
                              "contract",
                              "Contract de mentenanță – model propriu",
                              "Model_contract_mentenanta.docx",
                              buildDocx(contractModel)};
    addPersonalTemplate(files, ownContract, std::string("Modelul firmei pentru contractele lunare de mentenanță."));
    // A third template type, fisa_post, with no description, so descriere is NULL.
    addPersonalTemplate(files,
                        {std::nullopt, std::nullopt, "fisa_post", "Fișa postului – administrator de rețea",
                         "Fisa_post_administrator.docx",
                         buildDocx({{"FIȘA POSTULUI", true, true, 16},
                                    {"Denumirea postului: administrator de rețea", false, false},
                                    {"Titularul postului: ____________________", false, false}})},
                        std::nullopt);

    // The documents from templates 1 and 4 are finished and numbered; the note from template 3
    // keeps the default draft status.
    addDocument(
        files, fromTemplate(1, "Adeverință de salariat – Ioana Marinescu"),
        {.numar = "112", .data = m_calendar.fromToday(-30), .observatii = "Pentru bancă.", .status = "finalizat"});
    addDocument(files, fromTemplate(4, "Decizie de numire – director economic"),
                {.numar = "15", .data = m_calendar.fromToday(-12), .status = "finalizat"});
    addDocument(files, fromTemplate(3, "Notă internă – programul de lucru de sărbători"),
                {.numar = "3", .data = m_calendar.fromToday(-2)});
    // A document made from the subscriber's own template: no global id, and that template's name
    // as templateName.
    FileRow fromOwn = ownContract;
    fromOwn.templateName = ownContract.name;
    fromOwn.name = "Contract de mentenanță – SC Beta Logistic SRL";
    addDocument(files, fromOwn, {.numar = "M-7", .data = m_calendar.fromToday(-1)});
    // A draft with no template, number or date, only a remark.
    addDocument(files,
                {std::nullopt, std::nullopt, "regulament", "Regulament intern – ciornă", "Regulament_intern.docx",
                 buildDocx({{"REGULAMENT INTERN", true, true, 16}, {"Capitolul I. Dispoziții generale", true, false}})},
                {.observatii = "De completat cu programul de lucru."});
}

// Both images are drawn in code and stored as blobs on the subscriber's own row.
void DemoBuilder::addSignatureAndStamp()
{
    m_db.prepare("UPDATE abonati SET semnatura = ?, stampila = ? WHERE id = ?")
        .bindAll(Blob{demoSignaturePng()}, Blob{demoStampPng()}, m_abonat)
        .run();
}

// The order matters. Reference data comes first (clients, categories, modules), then the registers
// that use it, then the library before its examples (m_templates), and the signature last. A throw
// anywhere leaves the transaction uncommitted and the stored files to StoredFiles.
void DemoBuilder::build(StoredFiles &files)
{
    addReferenceData();
    addContracts();
    addPvs();
    addLetters();
    addLibrary(files);
    addRegisterExamples();
    addLibraryExamples(files);
    addSignatureAndStamp();
}

} // namespace

// Both passwords are hashed before the storage lock is taken, so the lock is not held while
// hashing.
DemoCredentials seedDemo(Storage &storage, PasswordHasher &hasher)
{
    // New passwords on every run; created stays false unless the subscriber is built in this run.
    DemoCredentials credentials{demoEmail, newPassword(), false, demoAdminEmail, newPassword()};
    const std::string hash = hasher.hash(credentials.password, HashPurpose::OtherWork);
    const std::string adminHash = hasher.hash(credentials.adminPassword, HashPurpose::OtherWork);

    // Declared before the lock and the transaction, so it is destroyed after them when a throw
    // unwinds the stack.
    StoredFiles files(storage.files());
    auto access = storage.lock();
    Database &db = access.db();
    Transaction transaction(db);
    // An existing super administrator keeps its account and only gets the new password hash.
    if (const auto admin = findCredentials(db, demoAdminEmail))
        storePassword(db, admin->abonatId, adminHash, false);
    else
        insertAccount(db,
                      {.email = demoAdminEmail,
                       .denumire = "Scrivela — administrare",
                       .superadmin = true,
                       .passwordIsDefault = false},
                      adminHash);
    // An existing demo subscriber only gets the new password; its data is built once and never
    // added again.
    if (const auto existing = findCredentials(db, demoEmail)) {
        storePassword(db, existing->abonatId, hash, false);
    } else {
        // The demo is for trying the application out: it does not ask for a password change.
        const std::int64_t abonatId = insertAccount(db,
                                                    {.email = demoEmail,
                                                     .denumire = "SC Demo Soft Consulting SRL",
                                                     .superadmin = false,
                                                     .passwordIsDefault = false},
                                                    hash);
        // The subscriber's identification and contact fields, outside the account record given to
        // insertAccount, are set by this UPDATE on the new row.
        db.prepare("UPDATE abonati SET cif = ?, adresa = ?, nume_contact = ?, telefon_contact = ?, email_contact = ? "
                   "WHERE id = ?")
            .bindAll(std::string("RO12345678"), std::string("Str. Memorandumului nr. 28, Cluj-Napoca"),
                     std::string("Andrei Popescu"), std::string("0740 123 456"),
                     std::string("office@demosoft.example.ro"), abonatId)
            .run();
        // One calendar for the whole build, so every date shares the same today.
        const DemoCalendar calendar;
        DemoBuilder(db, abonatId, calendar).build(files);
        credentials.created = true;
    }
    // keep() follows the commit, so if the commit throws, the files written are removed.
    transaction.commit();
    files.keep();
    return credentials;
}
