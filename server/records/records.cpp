/*
 * Defines the fixed RecordTable for each record kind on the contract side. Each is built once in a
 * function-local static and returned by reference. Small helpers in the anonymous namespace
 * produce FieldRule values with designated initializers, so each table lists its fields compactly.
 * The order of .fields is also the column order of list queries. Delete blockers name the tables
 * that still point at a record: clients are guarded by contracts, PVs and letters, contracts by
 * PVs, and each module catalogue by its link table.
 */
#include "records/records.h"

namespace {

using K = FieldKind;

// An optional text field with no fallback, limited to maxLength, which defaults to 500.
FieldRule text(std::string_view key, std::size_t maxLength = 500)
{
    return {.key = key, .maxLength = maxLength};
}

// Like text, but it carries a fallback value in the rule. Every call in this file passes an empty
// string.
FieldRule textWithFallback(std::string_view key, std::string_view fallback, std::size_t maxLength = 500)
{
    return {.key = key, .fallback = std::string(fallback), .maxLength = maxLength};
}

// A text field limited to the listed values. In every call here the fallback is itself one of
// those values, for example "draft" for status.
FieldRule vocabulary(std::string_view key, std::string_view fallback, std::vector<std::string_view> values)
{
    return {.key = key, .fallback = std::string(fallback), .vocabulary = std::move(values)};
}

// A date field, optional unless required is passed as true.
FieldRule date(std::string_view key, bool required = false)
{
    return {.key = key, .kind = K::Date, .required = required};
}

// Flag kind with an integer fallback of 0. flagColumns collects these keys when the table is
// listed.
FieldRule flag(std::string_view key)
{
    return {.key = key, .kind = K::Flag, .fallback = std::int64_t(0)};
}

FieldRule decimal(std::string_view key)
{
    return {.key = key, .kind = K::Decimal};
}

// An integer field with a lower and an upper bound. For example, month fields use 1 and 12 and
// year fields use 1900 and 2999.
FieldRule integer(std::string_view key, std::int64_t minimum, std::int64_t maximum)
{
    return {.key = key, .kind = K::Integer, .minimum = minimum, .maximum = maximum};
}

// The id of another record: Integer kind with a minimum of 1 plus the target kind. The rule
// travels with the fields into checkReferences on insert and update.
FieldRule reference(std::string_view key, Reference target, bool required = false)
{
    return {.key = key, .kind = K::Integer, .required = required, .minimum = 1, .reference = target};
}

// The moneda column, which must not be blank, falls back to "RON" and is at most 10 characters.
FieldRule currency()
{
    return {.key = "moneda", .notBlank = true, .fallback = std::string("RON"), .maxLength = 10};
}

// Every contract, PV and letter shows its client's name and its category.
constexpr std::string_view clientAndCategoryColumns =
    ", cl.denumire AS client_denumire, cat.tip AS categorie_tip, cat.obiect AS categorie_obiect";
// Both joins also match on abonat_id, so a client_id or categorie_id that names another
// subscriber's row yields NULL display columns. LEFT joins keep rows whose client or category is
// empty. The aliases cl and cat are the ones that clientAndCategoryColumns and contractColumns
// read.
constexpr std::string_view clientAndCategoryJoins =
    "LEFT JOIN clienti cl ON cl.id = t.client_id AND cl.abonat_id = t.abonat_id "
    "LEFT JOIN categorii cat ON cat.id = t.categorie_id AND cat.abonat_id = t.abonat_id";

// A contract the server regenerated names its source: fields of ours that readers of the record
// ignore when they do not know them.
constexpr std::string_view contractColumns =
    ", cl.denumire AS client_denumire, cat.tip AS categorie_tip, cat.obiect AS categorie_obiect, "
    "t.regenerat_din_id, t.regenerat_din_numar";

} // namespace

// The static is initialised on the first call, which C++ makes thread-safe. denumire is the only
// required client field. Sorting is case-insensitive by name with id as the tie-break, so equal
// names keep a stable order. The three blockers are checked in order, so a client with contracts
// gets the contracts message even if PVs exist as well.
const RecordTable &clientTable()
{
    static const RecordTable records{
        .table = "clienti",
        .fields = {text("cif", 50),
                   text("cod_client", 100),
                   text("reg_com", 100),
                   {.key = "denumire", .required = true, .notBlank = true},
                   text("adresa", 1000),
                   text("localitate", 200),
                   text("judet", 200),
                   text("tara", 200),
                   text("cnp_contact", 50),
                   text("nume_contact", 200),
                   text("telefon", 100),
                   text("email", 254),
                   text("banca", 200),
                   text("iban", 100),
                   text("note", longText)},
        .orderBy = "t.denumire COLLATE NOCASE, t.id",
        .messages = {"Client adăugat", "Client actualizat", "Client șters", "Clientul nu a fost găsit."},
        .deleteBlockers =
            {
                {"SELECT COUNT(*) FROM contracte WHERE client_id = ?1 AND abonat_id = ?2",
                 "Clientul nu poate fi șters: are contracte. Ștergeți întâi contractele lui."},
                {"SELECT COUNT(*) FROM procese_verbale WHERE client_id = ?1 AND abonat_id = ?2",
                 "Clientul nu poate fi șters: are procese verbale. Ștergeți întâi procesele verbale."},
                {"SELECT COUNT(*) FROM adrese WHERE client_id = ?1 AND abonat_id = ?2",
                 "Clientul nu poate fi șters: are adrese. Ștergeți întâi adresele lui."},
            },
    };
    return records;
}

// A category has no joins and no delete blockers. list orders it by tip, case-insensitively, then
// by id.
const RecordTable &categoryTable()
{
    static const RecordTable records{
        .table = "categorii",
        .fields = {textWithFallback("tip", ""), text("obiect", 1000), text("descriere", longText)},
        .orderBy = "t.tip COLLATE NOCASE, t.id",
        .messages = {"Categorie adăugată", "Categorie actualizată", "", "Categoria nu a fost găsită."},
    };
    return records;
}

// A service carries a decimal unit price and a currency that falls back to RON.
const RecordTable &serviceTable()
{
    static const RecordTable records{
        .table = "servicii",
        .fields = {textWithFallback("denumire", ""), text("descriere", longText), text("unitate_masura", 50),
                   decimal("pret_unitar"), currency()},
        .orderBy = "t.denumire COLLATE NOCASE, t.id",
        .messages = {"Serviciu adăugat", "Serviciu actualizat", "", "Serviciul nu a fost găsit."},
    };
    return records;
}

// A contract needs a client, while its category is optional. contractColumns repeats the client
// and category display columns and adds regenerat_din_id and regenerat_din_numar read straight
// from t. The sort uses data_inregistrare, or data_inceput when that is NULL. A contract
// registered on one date and another with only a later start date sort by those two dates, newest
// first, and equal dates fall back to id descending. Deletion is refused while any PV of the
// subscriber names the contract.
const RecordTable &contractTable()
{
    static const RecordTable records{
        .table = "contracte",
        .fields = {reference("client_id", Reference::Client, true), reference("categorie_id", Reference::Categorie),
                   textWithFallback("numar_contract", "", 100), textWithFallback("titlu", "", 500),
                   date("data_inregistrare"), date("data_inceput", true), date("data_sfarsit"),
                   vocabulary("tip_periodicitate", "anual", {"unic", "anual", "lunar"}), flag("regenerare_automata"),
                   integer("luna_regenerare", 1, 12), integer("an_regenerare", 1900, 2999), decimal("valoare_totala"),
                   currency(), vocabulary("status", "draft", {"draft", "activ", "expirat", "reziliat", "suspendat"}),
                   text("observatii", longText), flag("aplica_semnatura")},
        .joinedColumns = contractColumns,
        .joins = clientAndCategoryJoins,
        .orderBy = "COALESCE(t.data_inregistrare, t.data_inceput) DESC, t.id DESC",
        .messages = {"Contract creat", "Contract actualizat", "Contract șters", "Contractul nu a fost găsit."},
        .deleteBlockers = {{"SELECT COUNT(*) FROM procese_verbale WHERE contract_id = ?1 AND abonat_id = ?2",
                            "Contractul nu poate fi șters: are procese verbale care îl menționează."}},
    };
    return records;
}

// A PV writes its joins inline because it adds a third join, alias c on contracte, with the same
// abonat_id guard. That join supplies contract_numar and contract_titlu. No delete blockers are
// set.
const RecordTable &pvTable()
{
    static const RecordTable records{
        .table = "procese_verbale",
        .fields = {reference("client_id", Reference::Client, true), reference("categorie_id", Reference::Categorie),
                   reference("contract_id", Reference::Contract), textWithFallback("numar_pv", "", 100),
                   textWithFallback("titlu", "", 500), date("data_pv", true), integer("perioada_referinta_luna", 1, 12),
                   integer("perioada_referinta_an", 1900, 2999), decimal("valoare_totala"), currency(),
                   vocabulary("status", "draft", {"draft", "finalizat", "trimis"}), text("observatii", longText),
                   flag("aplica_semnatura")},
        .joinedColumns = ", cl.denumire AS client_denumire, cat.tip AS categorie_tip, cat.obiect AS categorie_obiect, "
                         "c.numar_contract AS contract_numar, c.titlu AS contract_titlu",
        .joins = "LEFT JOIN clienti cl ON cl.id = t.client_id AND cl.abonat_id = t.abonat_id "
                 "LEFT JOIN categorii cat ON cat.id = t.categorie_id AND cat.abonat_id = t.abonat_id "
                 "LEFT JOIN contracte c ON c.id = t.contract_id AND c.abonat_id = t.abonat_id",
        .orderBy = "t.data_pv DESC, t.id DESC",
        .messages = {"PV creat", "PV actualizat", "PV șters", "Procesul verbal nu a fost găsit."},
    };
    return records;
}

// Unlike contracts and PVs, a letter's client_id is optional.
const RecordTable &letterTable()
{
    static const RecordTable records{
        .table = "adrese",
        .fields = {reference("client_id", Reference::Client), reference("categorie_id", Reference::Categorie),
                   textWithFallback("numar_adresa", "", 100), textWithFallback("subiect", "", 500),
                   date("data_adresa", true), text("destinatar", 1000),
                   vocabulary("status", "draft", {"draft", "trimisa", "arhivata"}), text("observatii", longText),
                   flag("aplica_semnatura")},
        .joinedColumns = clientAndCategoryColumns,
        .joins = clientAndCategoryJoins,
        .orderBy = "t.data_adresa DESC, t.id DESC",
        .messages = {"Adresă creată", "Adresă actualizată", "Adresă ștearsă", "Adresa nu a fost găsită."},
    };
    return records;
}

// An attached document needs a contract. Its tip_document vocabulary holds five keys, each of
// which also appears in documentTypes.
const RecordTable &attachedDocumentTable()
{
    static const RecordTable records{
        .table = "documente",
        .fields = {reference("contract_id", Reference::Contract, true),
                   vocabulary("tip_document", "alt_document",
                              {"proces_verbal", "act_aditional", "declaratie", "anexa", "alt_document"}),
                   textWithFallback("titlu", "", 500), text("numar_document", 100), date("data_document"),
                   text("continut", moduleText), text("fisier_url", 2000), text("fisier_nume", 255),
                   vocabulary("status", "draft", {"draft", "finalizat"})},
        .orderBy = "t.id",
        .messages = {"Document adăugat", "", "Document șters", "Documentul nu a fost găsit."},
    };
    return records;
}

// The three catalogue tables are all initialised on the first call whatever the argument, because
// control passes all three static declarations before the switch.
const RecordTable &moduleTable(Catalogue catalogue)
{
    // All three catalogues share this layout. ordine falls back to 0 within plus or minus
    // 1,000,000, and rows list by ordine, then id.
    const auto make = [](std::string_view table) {
        return RecordTable{
            .table = table,
            .fields = {textWithFallback("titlu", "", 500),
                       textWithFallback("continut", "", moduleText),
                       {.key = "ordine",
                        .kind = K::Integer,
                        .fallback = std::int64_t(0),
                        .minimum = -1000000,
                        .maximum = 1000000},
                       reference("categorie_id", Reference::Categorie)},
            .orderBy = "t.ordine, t.id",
            .messages = {"Modul adăugat", "Modul actualizat", "Modul șters", "Modulul nu a fost găsit."},
        };
    };
    // Copies the shared layout, then adds the blocker that counts links in contract_module.
    static const RecordTable contract = [&] {
        RecordTable records = make("module_contract");
        records.deleteBlockers = {{"SELECT COUNT(*) FROM contract_module WHERE modul_id = ?1 AND abonat_id = ?2",
                                   "Modulul nu poate fi șters: este atașat la contracte. Scoateți-l întâi din ele."}};
        return records;
    }();
    static const RecordTable pv = [&] {
        RecordTable records = make("module_pv");
        records.deleteBlockers = {
            {"SELECT COUNT(*) FROM pv_module WHERE modul_id = ?1 AND abonat_id = ?2",
             "Modulul nu poate fi șters: este atașat la procese verbale. Scoateți-l întâi din ele."}};
        return records;
    }();
    static const RecordTable letter = [&] {
        RecordTable records = make("module_adresa");
        records.deleteBlockers = {{"SELECT COUNT(*) FROM adresa_module WHERE modul_id = ?1 AND abonat_id = ?2",
                                   "Modulul nu poate fi șters: este atașat la adrese. Scoateți-l întâi din ele."}};
        return records;
    }();
    // Pv and Adresa return early. Contract and any value outside the enum fall through to the
    // contract catalogue.
    switch (catalogue) {
    case Catalogue::Pv:
        return pv;
    case Catalogue::Adresa:
        return letter;
    case Catalogue::Contract:
        break;
    }
    return contract;
}

// Keys only, in this fixed order, built once on first use.
const std::vector<std::string_view> &documentTypes()
{
    static const std::vector<std::string_view> types{
        "contract",   "adeverinta",  "cerere",    "decizie",   "proces_verbal", "act_aditional",
        "declaratie", "anexa",       "fisa_post", "conventie", "nota_interna",  "raport",
        "adresa",     "instiintare", "borderou",  "catalog",   "regulament",    "alt_document"};
    return types;
}
