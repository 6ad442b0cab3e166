/*
 * Defines the database schema as an ordered list of steps written in SQLite's dialect and brings a
 * database up to the newest of them. A database's schema version counts how many steps it has
 * applied; migrateSchema reads it, runs each later step through the database's schemaStep, which
 * can rewrite it for the backend, and records each new version. Step one is the base tables
 * followed by the catalogue tables that catalogueTables generates; the later steps alter and
 * extend them. The version read and the remaining steps share one transaction, committed once
 * every remaining step has run.
 */
#include "storage/schema.h"

#include "storage/database.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

// Every subscriber-owned table carries abonat_id, and every reference between such tables is a
// composite key (id, abonat_id), so that even a faulty query could not tie one subscriber's row
// to another's.
constexpr const char *version1 = R"SQL(
CREATE TABLE abonati (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    parola_hash TEXT NOT NULL,
    parola_default INTEGER NOT NULL DEFAULT 1,
    cif TEXT NOT NULL DEFAULT '',
    denumire TEXT NOT NULL DEFAULT '',
    adresa TEXT,
    cnp_contact TEXT,
    nume_contact TEXT,
    telefon_contact TEXT,
    email_contact TEXT,
    is_superadmin INTEGER NOT NULL DEFAULT 0,
    semnatura BLOB,
    stampila BLOB,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE sesiuni (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    token_hash TEXT NOT NULL UNIQUE,
    expira_la INTEGER NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE coduri_resetare (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    cod_hash TEXT NOT NULL,
    expira_la INTEGER NOT NULL,
    incercari INTEGER NOT NULL DEFAULT 0,
    creat_la INTEGER NOT NULL
);
CREATE INDEX coduri_resetare_abonat ON coduri_resetare(abonat_id);

CREATE TABLE clienti (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    cif TEXT, cod_client TEXT, reg_com TEXT,
    denumire TEXT NOT NULL DEFAULT '',
    adresa TEXT, localitate TEXT, judet TEXT, tara TEXT,
    cnp_contact TEXT, nume_contact TEXT, telefon TEXT, email TEXT,
    banca TEXT, iban TEXT, note TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (id, abonat_id)
);
CREATE INDEX clienti_abonat ON clienti(abonat_id);

CREATE TABLE categorii (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    tip TEXT NOT NULL DEFAULT '',
    obiect TEXT, descriere TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (id, abonat_id)
);
CREATE INDEX categorii_abonat ON categorii(abonat_id);

CREATE TABLE servicii (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    denumire TEXT NOT NULL DEFAULT '',
    descriere TEXT, unitate_masura TEXT,
    pret_unitar REAL,
    moneda TEXT NOT NULL DEFAULT 'RON',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX servicii_abonat ON servicii(abonat_id);

CREATE TABLE contracte (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    client_id INTEGER NOT NULL,
    categorie_id INTEGER,
    numar_contract TEXT NOT NULL DEFAULT '',
    titlu TEXT NOT NULL DEFAULT '',
    data_inregistrare TEXT,
    data_inceput TEXT NOT NULL,
    data_sfarsit TEXT,
    tip_periodicitate TEXT NOT NULL DEFAULT 'anual',
    regenerare_automata INTEGER NOT NULL DEFAULT 0,
    luna_regenerare INTEGER,
    an_regenerare INTEGER,
    valoare_totala REAL,
    moneda TEXT NOT NULL DEFAULT 'RON',
    status TEXT NOT NULL DEFAULT 'draft',
    observatii TEXT,
    aplica_semnatura INTEGER NOT NULL DEFAULT 0,
    continut_json TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (id, abonat_id),
    FOREIGN KEY (client_id, abonat_id) REFERENCES clienti(id, abonat_id),
    FOREIGN KEY (categorie_id, abonat_id) REFERENCES categorii(id, abonat_id)
);
CREATE INDEX contracte_abonat ON contracte(abonat_id);
CREATE INDEX contracte_client ON contracte(client_id);

CREATE TABLE procese_verbale (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    client_id INTEGER NOT NULL,
    categorie_id INTEGER,
    contract_id INTEGER,
    numar_pv TEXT NOT NULL DEFAULT '',
    titlu TEXT NOT NULL DEFAULT '',
    data_pv TEXT NOT NULL,
    perioada_referinta_luna INTEGER,
    perioada_referinta_an INTEGER,
    valoare_totala REAL,
    moneda TEXT NOT NULL DEFAULT 'RON',
    status TEXT NOT NULL DEFAULT 'draft',
    observatii TEXT,
    aplica_semnatura INTEGER NOT NULL DEFAULT 0,
    continut_json TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (id, abonat_id),
    FOREIGN KEY (client_id, abonat_id) REFERENCES clienti(id, abonat_id),
    FOREIGN KEY (categorie_id, abonat_id) REFERENCES categorii(id, abonat_id),
    FOREIGN KEY (contract_id, abonat_id) REFERENCES contracte(id, abonat_id)
);
CREATE INDEX procese_verbale_abonat ON procese_verbale(abonat_id);
CREATE INDEX procese_verbale_client ON procese_verbale(client_id);
CREATE INDEX procese_verbale_contract ON procese_verbale(contract_id);

CREATE TABLE adrese (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    client_id INTEGER,
    categorie_id INTEGER,
    numar_adresa TEXT NOT NULL DEFAULT '',
    subiect TEXT NOT NULL DEFAULT '',
    data_adresa TEXT NOT NULL,
    destinatar TEXT,
    status TEXT NOT NULL DEFAULT 'draft',
    observatii TEXT,
    aplica_semnatura INTEGER NOT NULL DEFAULT 0,
    continut_json TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (id, abonat_id),
    FOREIGN KEY (client_id, abonat_id) REFERENCES clienti(id, abonat_id),
    FOREIGN KEY (categorie_id, abonat_id) REFERENCES categorii(id, abonat_id)
);
CREATE INDEX adrese_abonat ON adrese(abonat_id);
CREATE INDEX adrese_client ON adrese(client_id);

CREATE TABLE documente (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    contract_id INTEGER NOT NULL,
    tip_document TEXT NOT NULL DEFAULT '',
    titlu TEXT NOT NULL DEFAULT '',
    numar_document TEXT,
    data_document TEXT,
    continut TEXT,
    fisier_url TEXT,
    fisier_nume TEXT,
    status TEXT NOT NULL DEFAULT 'draft',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (contract_id, abonat_id) REFERENCES contracte(id, abonat_id) ON DELETE CASCADE
);
CREATE INDEX documente_contract ON documente(contract_id);

CREATE TABLE templates_global (
    id INTEGER PRIMARY KEY,
    categorie TEXT NOT NULL DEFAULT 'alt_document',
    denumire TEXT NOT NULL DEFAULT '',
    descriere TEXT,
    sursa_oficiala TEXT,
    tags TEXT,
    fisier_nume TEXT NOT NULL,
    fisier_mime TEXT NOT NULL,
    fisier_dimensiune INTEGER NOT NULL,
    fisier_cheie TEXT NOT NULL,
    downloads INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE templateuri (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    template_global_id INTEGER REFERENCES templates_global(id) ON DELETE SET NULL,
    template_global_denumire TEXT,
    tip TEXT NOT NULL DEFAULT 'alt_document',
    denumire TEXT NOT NULL DEFAULT '',
    descriere TEXT,
    fisier_nume TEXT,
    fisier_mime TEXT,
    fisier_dimensiune INTEGER NOT NULL DEFAULT 0,
    fisier_cheie TEXT,
    activ INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX templateuri_abonat ON templateuri(abonat_id);

CREATE TABLE documente_mele (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    template_global_id INTEGER REFERENCES templates_global(id) ON DELETE SET NULL,
    template_denumire TEXT,
    tip TEXT NOT NULL DEFAULT 'alt_document',
    titlu TEXT NOT NULL DEFAULT '',
    numar_document TEXT,
    data_document TEXT,
    fisier_nume TEXT NOT NULL,
    fisier_mime TEXT NOT NULL,
    fisier_dimensiune INTEGER NOT NULL,
    fisier_cheie TEXT NOT NULL,
    observatii TEXT,
    status TEXT NOT NULL DEFAULT 'draft',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX documente_mele_abonat ON documente_mele(abonat_id);
)SQL";

// The modules of the three catalogues and the lists attached to each kind of document share
// one shape.
std::string catalogueTables()
{
    // Built up across the three kinds and returned as one text of semicolon-separated statements,
    // ready to be appended to another script.
    std::string sql;
    // One kind of document: the catalogue table holding its reusable modules, the table linking
    // documents to modules, the document table those links belong to, and the name of the links'
    // column that holds the document's id.
    struct Kind {
        const char *catalogue;
        const char *links;
        const char *documents;
        const char *documentKey;
    };
    // The document tables named here, and categorii, are created in version1's text, which
    // migrations places before this one; PostgreSQL requires a referenced table to exist when a
    // foreign key to it is declared, so the document table of any kind added here must already
    // exist by then.
    for (const Kind &kind : {Kind{"module_contract", "contract_module", "contracte", "contract_id"},
                             Kind{"module_pv", "pv_module", "procese_verbale", "pv_id"},
                             Kind{"module_adresa", "adresa_module", "adrese", "adresa_id"}}) {
        // The catalogue table: each module belongs to one subscriber and may name a category of
        // the same subscriber, through the composite key on categorii(id, abonat_id). For the
        // first kind this emits CREATE TABLE module_contract (...) followed by CREATE INDEX
        // module_contract_abonat ON module_contract(abonat_id);.
        sql += std::string("CREATE TABLE ") + kind.catalogue + R"SQL( (
    id INTEGER PRIMARY KEY,
    abonat_id INTEGER NOT NULL REFERENCES abonati(id) ON DELETE CASCADE,
    titlu TEXT NOT NULL DEFAULT '',
    continut TEXT NOT NULL DEFAULT '',
    ordine INTEGER NOT NULL DEFAULT 0,
    categorie_id INTEGER,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (id, abonat_id),
    FOREIGN KEY (categorie_id, abonat_id) REFERENCES categorii(id, abonat_id)
);
CREATE INDEX )SQL" +
               kind.catalogue + "_abonat ON " + kind.catalogue + "(abonat_id);\n";
        // The link table's first column is named by documentKey, so it is spliced in outside the
        // raw string. The key (document, pozitie) allows one module per position of a document,
        // while the same module may fill several positions; deleting a document deletes its links,
        // and the module reference has no ON DELETE action. For the second kind it reads pv_id
        // INTEGER NOT NULL, ..., PRIMARY KEY (pv_id, pozitie), FOREIGN KEY (pv_id, abonat_id)
        // REFERENCES procese_verbale(id, abonat_id) ON DELETE CASCADE, and pv_module_modul indexes
        // modul_id.
        sql += std::string("CREATE TABLE ") + kind.links + " (\n    " + kind.documentKey + R"SQL( INTEGER NOT NULL,
    abonat_id INTEGER NOT NULL,
    pozitie INTEGER NOT NULL,
    modul_id INTEGER NOT NULL,
    ordine INTEGER NOT NULL,
    PRIMARY KEY ()SQL" +
               kind.documentKey + ", pozitie),\n    FOREIGN KEY (" + kind.documentKey + ", abonat_id) REFERENCES " +
               kind.documents +
               "(id, abonat_id) ON DELETE CASCADE,\n    FOREIGN KEY (modul_id, abonat_id) REFERENCES " +
               kind.catalogue + "(id, abonat_id)\n);\nCREATE INDEX " + kind.links + "_modul ON " + kind.links +
               "(modul_id);\n";
    }
    // Three kinds yield six tables and six indexes, each catalogue ahead of the links table that
    // references it.
    return sql;
}

// Sessions end after a while without use as well as at their expiry; a session opened before
// this step counts as last used when it was opened. Reset codes remember the address that asked
// for them, so that one address cannot use up an account's requests.
constexpr const char *sessionUseAndResetAddress = R"SQL(
ALTER TABLE sesiuni ADD COLUMN folosita_la INTEGER NOT NULL DEFAULT 0;
UPDATE sesiuni SET folosita_la = expira_la - 2592000;
ALTER TABLE coduri_resetare ADD COLUMN adresa TEXT NOT NULL DEFAULT '';
)SQL";

// The month's work done by the server itself. A copy of a monthly contract names its source
// (regenerat_din_id, and the number it had then); regenerari holds one row per source, the
// constraint that keeps every source to one copy, and survives the copy's deletion so that a
// copy the user deleted is not made again. remindere_trimise holds one row per reminder of a
// contract's end date. zile_rulate holds the days a daily run finished, from which the next run
// knows which month starts it missed. The outbox table, until now only PostgreSQL's (the SQLite
// form keeps its messages as files), becomes the delivery queue of both: each message's attempts,
// its next attempt, the claim of the process delivering it, and the reason of its last failure.
constexpr const char *monthlyWorkAndDelivery = R"SQL(
ALTER TABLE contracte ADD COLUMN regenerat_din_id INTEGER;
ALTER TABLE contracte ADD COLUMN regenerat_din_numar TEXT;
CREATE TABLE regenerari (
    sursa_id INTEGER NOT NULL,
    abonat_id INTEGER NOT NULL,
    copie_id INTEGER REFERENCES contracte(id) ON DELETE SET NULL,
    luna INTEGER NOT NULL,
    an INTEGER NOT NULL,
    creat_la TEXT NOT NULL DEFAULT (datetime('now')),
    PRIMARY KEY (sursa_id),
    FOREIGN KEY (sursa_id, abonat_id) REFERENCES contracte(id, abonat_id) ON DELETE CASCADE
);
CREATE INDEX regenerari_copie ON regenerari(copie_id);
ALTER TABLE abonati ADD COLUMN remindere_expirare INTEGER NOT NULL DEFAULT 1;
CREATE TABLE remindere_trimise (
    contract_id INTEGER NOT NULL,
    abonat_id INTEGER NOT NULL,
    data_sfarsit TEXT NOT NULL,
    zile INTEGER NOT NULL,
    creat_la TEXT NOT NULL DEFAULT (datetime('now')),
    PRIMARY KEY (contract_id, data_sfarsit, zile),
    FOREIGN KEY (contract_id, abonat_id) REFERENCES contracte(id, abonat_id) ON DELETE CASCADE
);
CREATE TABLE zile_rulate (
    zi TEXT NOT NULL PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS mesaje_iesire (
    id INTEGER PRIMARY KEY,
    catre TEXT NOT NULL,
    subiect TEXT NOT NULL,
    corp TEXT NOT NULL,
    creat_la INTEGER NOT NULL
);
ALTER TABLE mesaje_iesire ADD COLUMN incercari INTEGER NOT NULL DEFAULT 0;
ALTER TABLE mesaje_iesire ADD COLUMN urmatoarea_incercare INTEGER NOT NULL DEFAULT 0;
ALTER TABLE mesaje_iesire ADD COLUMN revendicat_pana INTEGER NOT NULL DEFAULT 0;
ALTER TABLE mesaje_iesire ADD COLUMN eroare TEXT;
)SQL";

// Each step is written in SQLite's dialect; PostgresDatabase::schemaStep says it in PostgreSQL's.
std::array<std::string, 3> migrations()
{
    // Element i takes a database from version i to i + 1. A database remembers only how many steps
    // it has applied, so an applied step is never run on it again, and an edit to that step would
    // not reach it. Later changes go in a new element at the end, with the array's size raised to
    // match, which also raises the newest version migrateSchema accepts.
    return {std::string(version1) + catalogueTables(), sessionUseAndResetAddress, monthlyWorkAndDelivery};
}

} // namespace

void migrateSchema(Database &db)
{
    const auto steps = migrations();
    // The version read, every step and every version write share this transaction, so the steps
    // and the versions they set are committed together at the end.
    Transaction transaction(db);
    const int version = db.schemaVersion();
    // A database already past the last step, written by a newer server, is refused rather than
    // used: version 4 against these 3 steps throws, while version 3 runs no step.
    if (version > static_cast<int>(steps.size()))
        throw std::runtime_error("Baza de date are schema versiunea " + std::to_string(version) +
                                 ", mai nouă decât acest server (" + std::to_string(steps.size()) + ").");
    // Starts at the first step the database lacks: at version 1 it runs steps[1] and steps[2] and
    // records versions 2 and 3; at version 0 it runs all three.
    for (std::size_t step = static_cast<std::size_t>(version); step < steps.size(); ++step) {
        // schemaStep receives the step's one-based version along with its text, so a backend can
        // adjust each step separately; exec then runs the whole multi-statement text.
        db.exec(db.schemaStep(static_cast<int>(step) + 1, steps[step]));
        // Recorded after each step and within the same transaction, so the stored version never
        // counts a step that has not run in it.
        db.setSchemaVersion(static_cast<int>(step) + 1);
    }
    // Reached even when no step was needed, ending the transaction opened above.
    transaction.commit();
}
