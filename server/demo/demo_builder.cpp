/*
 * Fills one subscriber's account with demo data read from a JSON description. DemoBuilder::build
 * inserts the clients, categories, services and module catalogues. It then adds the contracts with
 * their modules, the attached documents, PVs and letters, a saved contract content, the templates,
 * the personal documents and the signature and stamp. Rows refer to earlier ones through "key" and
 * "ref", which m_ids maps to inserted ids. Dates are relative to today or to the current year
 * through DemoCalendar. Generated .docx files go to the file store through StoredFiles.
 */
#include "demo/demo_builder.h"

#include "common/text.h"
#include "demo/demo_images.h"
#include "demo/docx_writer.h"
#include "records/records.h"
#include "storage/database.h"
#include "storage/file_store.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string isoDate(int year, int month, int day)
{
    // Room for any three ints, so that no value can cut the text short.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// "yyyy-MM-dd" written as the documents show dates: "dd.MM.yyyy".
std::string documentDate(const std::string &iso)
{
    // Needs a text of at least ten characters laid out as yyyy-MM-dd; positions 8, 5 and 0 give
    // the day, month and year.
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

// Text in which every {{name}} of `values` is replaced by its value, as the app fills a module.
std::string filled(std::string text, const std::vector<std::pair<std::string, std::string>> &values)
{
    for (const auto &[name, value] : values) {
        const std::string placeholder = "{{" + name + "}}";
        // The next search starts after the value just inserted, so a value holding its own
        // placeholder is not replaced again and the loop ends. Example: name x, value "a" and text
        // "{{x}}-{{x}}" give "a-a".
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::vector<DocxParagraph> paragraphsOf(const Json &file)
{
    std::vector<DocxParagraph> paragraphs;
    for (const Json &paragraph : file.at("paragraphs"))
        paragraphs.push_back({paragraph.at("text").get<std::string>(), paragraph.value("bold", false),
                              paragraph.value("centered", false), paragraph.value("pointSize", 12)});
    return paragraphs;
}

SqlValue sqlValue(const Json &value)
{
    if (value.is_null())
        return nullptr;
    if (value.is_string())
        return value.get<std::string>();
    // Any value that is neither null nor a string is read as a 64-bit integer.
    return value.get<std::int64_t>();
}

} // namespace

StoredFiles::~StoredFiles()
{
    // Unless m_kept is set, every key stored through this object is removed from the file store on
    // destruction.
    if (!m_kept)
        for (const std::string &key : m_keys)
            m_files.remove(key);
}

std::string StoredFiles::store(const std::string &bytes)
{
    m_keys.push_back(m_files.store(bytes));
    return m_keys.back();
}

DemoCalendar::DemoCalendar()
{
    const std::time_t now = std::time(nullptr);
    // Today is fixed once, at construction, so every date of one build counts from the same day.
    localtime_r(&now, &m_today);
}

std::string DemoCalendar::fromToday(int days) const
{
    std::tm day = m_today;
    day.tm_mday += days;
    day.tm_hour = 12; // at noon, a change to or from summer time cannot move the date
    day.tm_isdst = -1;
    // mktime normalises the day: day 30 of a 31-day month plus 5 becomes day 4 of the next month.
    std::mktime(&day);
    return isoDate(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
}

std::string DemoCalendar::ofYear(int month, int day, int yearOffset) const
{
    // The month and day are written as given and only the year is shifted: yearOffset -1 gives
    // last year's date.
    return isoDate(year() + yearOffset, month, day);
}

DemoBuilder::DemoBuilder(Database &db, std::int64_t abonatId, const Json &data, const DemoCalendar &calendar)
    : m_db(db), m_abonat(abonatId), m_data(data), m_calendar(calendar)
{}

void DemoBuilder::build(StoredFiles &files)
{
    // The order matters. Rows named by "ref" must be inserted first, and the module ids must exist
    // before the documents use them. saveContent needs the contract catalogue and the contract's
    // key. Global templates come first because fromTemplate indexes m_globalTemplates.
    addRows("clients", clientTable());
    addRows("categories", categoryTable());
    addRows("services", serviceTable());
    m_contractModules = addModules("contract", moduleTable(Catalogue::Contract));
    m_pvModules = addModules("pv", moduleTable(Catalogue::Pv));
    m_letterModules = addModules("adresa", moduleTable(Catalogue::Adresa));
    addDocuments("contracts", contractTable(), m_contractModules, "contract_module", "contract_id");
    addRows("attachedDocuments", attachedDocumentTable());
    addDocuments("pvs", pvTable(), m_pvModules, "pv_module", "pv_id");
    addDocuments("letters", letterTable(), m_letterModules, "adresa_module", "adresa_id");
    saveContent();
    addGlobalTemplates(files);
    addPersonalTemplates(files);
    addPersonalDocuments(files);
    addSignatureAndStamp();
}

std::string DemoBuilder::date(const Json &form) const
{
    // Without daysFromToday, the form gives a month and day of the current year, moved by
    // yearOffset (0 by default).
    if (!form.contains("daysFromToday"))
        return m_calendar.ofYear(form.at("month").get<int>(), form.at("day").get<int>(), form.value("yearOffset", 0));
    const std::string day = m_calendar.fromToday(form.at("daysFromToday").get<int>());
    // yyyy-MM-dd texts compare as dates, so std::max keeps the later of the two; notBefore is
    // itself a date form and is read recursively.
    return form.contains("notBefore") ? std::max(day, date(form.at("notBefore"))) : day;
}

Json DemoBuilder::resolved(const Json &value) const
{
    // Strings, numbers, null and arrays pass through unchanged.
    if (!value.is_object())
        return value;
    if (value.contains("ref"))
        return m_ids.at(value.at("ref").get<std::string>());
    if (value.contains("month") || value.contains("daysFromToday"))
        return date(value);
    // Any other object is taken as a year: the current year plus yearOffset.
    return m_calendar.year() + value.at("yearOffset").get<int>();
}

std::int64_t DemoBuilder::addRow(const RecordTable &records, const Json &row)
{
    Json body = Json::object();
    for (const auto &[key, value] : row.items())
        if (key != "key" && key != "modules")
            body[key] = resolved(value);
    const std::int64_t id = records.insert(m_db, m_abonat, body);
    if (row.contains("key"))
        m_ids[row.at("key").get<std::string>()] = id;
    return id;
}

void DemoBuilder::addRows(const char *list, const RecordTable &records)
{
    for (const Json &row : m_data.at(list))
        addRow(records, row);
}

void DemoBuilder::addDocuments(const char *list, const RecordTable &records, const std::vector<std::int64_t> &catalogue,
                               const std::string &linkTable, const std::string &idColumn)
{
    for (const Json &row : m_data.at(list)) {
        std::vector<std::int64_t> modules;
        for (const Json &position : row.at("modules"))
            modules.push_back(catalogue.at(position.get<std::size_t>()));
        attach(linkTable, idColumn, addRow(records, row), modules);
    }
}

std::vector<std::int64_t> DemoBuilder::addModules(const char *catalogue, const RecordTable &records)
{
    std::vector<std::int64_t> ids;
    const Json &modules = m_data.at("modules").at(catalogue);
    // ordine counts from 1, in catalogue order.
    for (std::size_t i = 0; i < modules.size(); ++i)
        ids.push_back(records.insert(m_db, m_abonat,
                                     {{"titlu", modules[i].at("titlu")},
                                      {"continut", modules[i].at("continut")},
                                      {"ordine", static_cast<int>(i) + 1}}));
    return ids;
}

void DemoBuilder::attach(const std::string &linkTable, const std::string &idColumn, std::int64_t documentId,
                         const std::vector<std::int64_t> &modules)
{
    // pozitie and ordine both take the position, counting from 0.
    for (std::size_t position = 0; position < modules.size(); ++position)
        m_db.prepare("INSERT INTO " + linkTable + " (" + idColumn +
                     ", abonat_id, pozitie, modul_id, ordine) VALUES (?, ?, ?, ?, ?)")
            .bindAll(documentId, m_abonat, static_cast<std::int64_t>(position), modules[position],
                     static_cast<std::int64_t>(position))
            .run();
}

// The content the preview saves for a contract: its modules with the placeholders filled, one
// section edited by hand, and the signatories.
void DemoBuilder::saveContent()
{
    const Json &saved = m_data.at("savedContent");
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto &[name, value] : saved.at("values").items())
        values.emplace_back(name, value.is_object() ? documentDate(date(value)) : value.get<std::string>());
    Json content = Json::array();
    const Json &modules = m_data.at("modules").at("contract");
    // content[i] pairs the i-th contract module with m_contractModules[i], both in the
    // description's order.
    for (std::size_t i = 0; i < modules.size(); ++i)
        content.push_back({{"titlu", modules[i].at("titlu")},
                           {"continut", filled(modules[i].at("continut").get<std::string>(), values)},
                           {"modul_id", m_contractModules[i]}});
    const Json &edit = saved.at("edit");
    // The edit appends its text to the filled content of one module, chosen by index.
    Json &edited = content[edit.at("module").get<std::size_t>()]["continut"];
    edited = edited.get<std::string>() + edit.at("append").get<std::string>();
    // The signatories object is appended as the last element, after the modules.
    content.push_back(saved.at("signatories"));
    // Stored as save_content stores what the app sends.
    m_db.prepare("UPDATE contracte SET continut_json = ? WHERE id = ? AND abonat_id = ?")
        .bindAll(content.dump(), m_ids.at(saved.at("contract").get<std::string>()), m_abonat)
        .run();
}

void DemoBuilder::addGlobalTemplates(StoredFiles &files)
{
    // m_globalTemplates gets one id per entry, in the same order, which fileOf relies on for
    // fromTemplate.
    for (const Json &demo : m_data.at("globalTemplates")) {
        const std::string fileName = demo.at("file").at("name").get<std::string>();
        const std::string bytes = buildDocx(paragraphsOf(demo.at("file")));
        const std::string key = files.store(bytes);
        m_globalTemplates.push_back(
            m_db.prepare(
                    "INSERT INTO templates_global (categorie, denumire, descriere, sursa_oficiala, tags, fisier_nume, "
                    "fisier_mime, fisier_dimensiune, fisier_cheie) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")
                .bindAll(sqlValue(demo.at("categorie")), sqlValue(demo.at("denumire")), sqlValue(demo.at("descriere")),
                         sqlValue(demo.at("sursa_oficiala")), sqlValue(demo.at("tags")), fileName,
                         mimeTypeForFileName(fileName), static_cast<std::int64_t>(bytes.size()), key)
                .insertedId());
    }
}

// A personal template or document is made from a global template ("fromTemplate"), from a
// personal template ("fromPersonalTemplate"), or has a file of its own.
DemoBuilder::DemoFile DemoBuilder::fileOf(const Json &entry) const
{
    // From a global template: its id, its name, its categorie as tip, and a fresh .docx of its
    // file.
    if (entry.contains("fromTemplate")) {
        const std::size_t index = entry.at("fromTemplate").get<std::size_t>();
        const Json &origin = m_data.at("globalTemplates").at(index);
        return {m_globalTemplates.at(index), origin.at("denumire"), origin.at("categorie").get<std::string>(),
                origin.at("file").at("name").get<std::string>(), buildDocx(paragraphsOf(origin.at("file")))};
    }
    if (entry.contains("fromPersonalTemplate")) {
        const Json &origin = m_data.at("personalTemplates").at(entry.at("fromPersonalTemplate").get<std::size_t>());
        // The file is taken from the personal template it refers to, then shown as made from that
        // template: the global link is dropped and the name becomes its denumire.
        DemoFile file = fileOf(origin);
        file.templateGlobalId = nullptr;
        file.templateName = origin.at("denumire");
        return file;
    }
    // A file of its own: no template link or name, and the tip comes from the entry.
    return {nullptr, nullptr, entry.at("tip").get<std::string>(), entry.at("file").at("name").get<std::string>(),
            buildDocx(paragraphsOf(entry.at("file")))};
}

void DemoBuilder::addPersonalTemplates(StoredFiles &files)
{
    for (const Json &entry : m_data.at("personalTemplates")) {
        const DemoFile file = fileOf(entry);
        m_db.prepare("INSERT INTO templateuri (abonat_id, template_global_id, template_global_denumire, tip, "
                     "denumire, descriere, fisier_nume, fisier_mime, fisier_dimensiune, fisier_cheie) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bindAll(m_abonat, sqlValue(file.templateGlobalId), sqlValue(file.templateName), file.tip,
                     sqlValue(entry.at("denumire")), sqlValue(entry.value("descriere", Json())), file.fileName,
                     mimeTypeForFileName(file.fileName), static_cast<std::int64_t>(file.bytes.size()),
                     files.store(file.bytes))
            .run();
    }
}

void DemoBuilder::addPersonalDocuments(StoredFiles &files)
{
    for (const Json &entry : m_data.at("personalDocuments")) {
        const DemoFile file = fileOf(entry);
        // status defaults to "draft". A missing descriere, numar_document, data_document or
        // observatii binds NULL.
        m_db.prepare("INSERT INTO documente_mele (abonat_id, template_global_id, template_denumire, tip, titlu, "
                     "numar_document, data_document, fisier_nume, fisier_mime, fisier_dimensiune, fisier_cheie, "
                     "observatii, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bindAll(m_abonat, sqlValue(file.templateGlobalId), sqlValue(file.templateName), file.tip,
                     sqlValue(entry.at("titlu")), sqlValue(entry.value("numar_document", Json())),
                     sqlValue(resolved(entry.value("data_document", Json()))), file.fileName,
                     mimeTypeForFileName(file.fileName), static_cast<std::int64_t>(file.bytes.size()),
                     files.store(file.bytes), sqlValue(entry.value("observatii", Json())),
                     entry.value("status", std::string("draft")))
            .run();
    }
}

void DemoBuilder::addSignatureAndStamp()
{
    // Both images are bound as blobs on the subscriber's row.
    m_db.prepare("UPDATE abonati SET semnatura = ?, stampila = ? WHERE id = ?")
        .bindAll(Blob{demoSignaturePng()}, Blob{demoStampPng()}, m_abonat)
        .run();
}
