/*
 * Makes the monthly copies of contracts. regenerateContracts lists, under one lock, the candidates
 * that have no row in regenerari and filters them by period. It then calls copyOne for each under
 * a lock of its own. copyOne reads the source again inside a transaction and claims it in
 * regenerari. It inserts the copy by copying the source's columns in SQL, copies its modules and
 * links the claim to the copy. A conflicting claim ends the work on a source already copied, and
 * returning early lets the transaction roll back.
 */
#include "daily/regeneration.h"

#include "storage/storage.h"

#include <string>
#include <vector>

using DuplicateRules::Day;
using DuplicateRules::Month;

namespace {

// A source as the database holds it.
struct Candidate {
    std::int64_t id = 0;
    std::int64_t abonatId = 0;
    DuplicateRules::Source source;
};

// Only the SELECT and its filters: callers append further conditions with AND, so this text must
// end inside the WHERE clause.
constexpr std::string_view candidateColumns =
    "SELECT id, abonat_id, numar_contract, data_inceput, data_sfarsit, luna_regenerare, an_regenerare "
    "FROM contracte WHERE regenerare_automata = 1 AND tip_periodicitate = 'lunar' AND status = 'activ'";

Candidate readCandidate(const Statement &row)
{
    // luna_regenerare and an_regenerare may be NULL; they become empty optionals, not 0.
    const auto optionalInt = [&row](int column) {
        return row.isNull(column) ? std::nullopt : std::optional(static_cast<int>(row.integer(column)));
    };
    return {.id = row.integer(0),
            .abonatId = row.integer(1),
            .source = {.number = row.text(2),
                       .start = row.text(3),
                       .end = row.optionalText(4),
                       .monthly = true,
                       .periodMonth = optionalInt(5),
                       .periodYear = optionalInt(6)}};
}

std::string monthText(const Month &month)
{
    // Month then year: month 3 of 2025 gives "3/2025", used only in the log.
    return std::to_string(month.month) + "/" + std::to_string(month.year);
}

// The copy's INSERT: the fields the rules copy, taken from the source row, and those they set.
const std::string &copyStatement()
{
    // Built once, on first use. For copiedFields {a, b}, the text ", a, b" follows abonat_id both
    // in the INSERT's columns and in the SELECT, so each copied column takes the source row's
    // value. The placeholders bind, in order, the number, registration, start, end, month and
    // year, then the source id and subscriber in the WHERE.
    static const std::string sql = [] {
        std::string copied;
        for (const std::string_view field : DuplicateRules::copiedFields)
            copied += ", " + std::string(field);
        return "INSERT INTO contracte (abonat_id" + copied +
               ", numar_contract, data_inregistrare, data_inceput, data_sfarsit, luna_regenerare, an_regenerare, "
               "status, aplica_semnatura, regenerat_din_id, regenerat_din_numar) SELECT abonat_id" +
               copied + ", ?, ?, ?, ?, ?, ?, '" + std::string(DuplicateRules::copyStatus) +
               "', 0, id, numar_contract FROM contracte WHERE id = ? AND abonat_id = ? RETURNING id";
    }();
    return sql;
}

enum class Outcome { Copied, AlreadyCopied, NoLongerDue };

// One source's copy with its modules, all or nothing. The source is read again inside the
// transaction: it may have changed, or been copied by another process, since the candidates
// were listed.
Outcome copyOne(Database &db, std::int64_t sourceId, const Day &today, const DuePeriods &due, Month &period)
{
    Transaction transaction(db);
    // Each statement is finished before the commit: SQLite commits nothing while one is open.
    std::optional<Candidate> current;
    {
        Statement row = db.prepare(std::string(candidateColumns) + " AND id = ?");
        row.bindAll(sourceId);
        if (row.step())
            current = readCandidate(row);
    }
    if (!current)
        return Outcome::NoLongerDue;
    const Candidate &candidate = *current;
    const std::optional<Month> sourcePeriod = DuplicateRules::periodOf(candidate.source);
    const std::optional<DuplicateRules::Copy> copy = DuplicateRules::regenerationCopy(candidate.source, today);
    // The period check repeats the caller's, since the row read here may differ from the one that
    // was listed.
    if (!sourcePeriod || *sourcePeriod < due.first || due.last < *sourcePeriod || !copy)
        return Outcome::NoLongerDue;

    bool claimed = false;
    {
        Statement claim = db.prepare("INSERT INTO regenerari (sursa_id, abonat_id, luna, an) VALUES (?, ?, ?, ?) "
                                     "ON CONFLICT DO NOTHING RETURNING sursa_id");
        claim.bindAll(candidate.id, candidate.abonatId, std::int64_t(copy->period.month),
                      std::int64_t(copy->period.year));
        // step() yields a row only when the INSERT added one; on a conflict RETURNING answers
        // nothing, so the source was already claimed.
        claimed = claim.step();
    }
    // Returning here leaves the Transaction uncommitted, and its destructor rolls back.
    if (!claimed)
        return Outcome::AlreadyCopied;

    const std::int64_t copyId =
        db.prepare(copyStatement())
            .bindAll(copy->number, copy->registered.text(), copy->start.text(),
                     copy->end ? SqlValue(copy->end->text()) : SqlValue(nullptr), std::int64_t(copy->period.month),
                     std::int64_t(copy->period.year), candidate.id, candidate.abonatId)
            .insertedId();
    // The modules are copied under the new copy's id, keeping their positions and order.
    db.prepare("INSERT INTO contract_module (contract_id, abonat_id, pozitie, modul_id, ordine) "
               "SELECT ?, abonat_id, pozitie, modul_id, ordine FROM contract_module "
               "WHERE contract_id = ? AND abonat_id = ? ORDER BY pozitie")
        .bindAll(copyId, candidate.id, candidate.abonatId)
        .run();
    db.prepare("UPDATE regenerari SET copie_id = ? WHERE sursa_id = ?").bindAll(copyId, candidate.id).run();
    transaction.commit();
    // The out parameter is set only after the commit, so the caller sees a period only for a copy
    // that exists.
    period = copy->period;
    return Outcome::Copied;
}

} // namespace

RegenerationReport regenerateContracts(Storage &storage, const Day &today, const DuePeriods &due, std::ostream &log)
{
    std::vector<Candidate> candidates;
    {
        auto access = storage.lock();
        Statement listed = access.db().prepare(std::string(candidateColumns) +
                                               " AND NOT EXISTS (SELECT 1 FROM regenerari r WHERE r.sursa_id = "
                                               "contracte.id) ORDER BY id");
        while (listed.step())
            candidates.push_back(readCandidate(listed));
    }

    RegenerationReport report;
    const Month lastMonth = today.inMonth().previous();
    for (const Candidate &candidate : candidates) {
        const std::optional<Month> period = DuplicateRules::periodOf(candidate.source);
        // A cheap filter before the lock is taken; copyOne checks again.
        if (!period || *period < due.first || due.last < *period)
            continue;
        Month copyPeriod;
        Outcome outcome = Outcome::NoLongerDue;
        {
            // One copy per lock: requests go on between them.
            auto access = storage.lock();
            outcome = copyOne(access.db(), candidate.id, today, due, copyPeriod);
        }
        if (outcome != Outcome::Copied)
            continue;
        ++report.copies;
        // Example: with today in month 5, a source of period 2 copied now counts as caught up; one
        // of period 4 does not.
        if (*period < lastMonth) {
            ++report.caughtUp;
            log << "Regenerare recuperată: contractul " << candidate.source.number << " (id " << candidate.id
                << "), perioada " << monthText(*period) << ", are acum copia pentru " << monthText(copyPeriod)
                << "; lunile dintre ele nu au fost create." << std::endl;
        }
    }
    return report;
}
