/*
 * Works out how many bytes one subscriber's files take, using a single SQL query over its row and
 * its documents and templates. It then decides whether an incoming file fits under the limit. A
 * refusal carries the limit, the room left and the file's size, written as readable sizes.
 */
#include "storage/storage_quota.h"

#include "common/api_error.h"
#include "storage/database.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// A size as the app shows file sizes (one decimal, a point), with gigabytes for the large limits.
std::string sizeText(std::int64_t bytes)
{
    static constexpr const char *units[] = {"KB", "MB", "GB"};
    // Sizes below 1024 are shown in plain bytes. From there, the value is divided by 1024 for each
    // unit up to GB. For example, 1536 gives "1.5 KB" and 3·2^30 gives "3.0 GB". Since GB is the
    // last unit, 5·2^40 gives "5120.0 GB".
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace

// ?1 is bound once and used three times. The CAST makes both backends return a 64-bit integer. If
// no subscriber row matches, nothing is stepped and the result is 0.
std::int64_t StorageQuota::used(Database &db, std::int64_t abonatId)
{
    // A personal template without a file records a size of 0.
    Statement statement =
        db.prepare("SELECT CAST(COALESCE(length(semnatura), 0) + COALESCE(length(stampila), 0) "
                   "+ (SELECT COALESCE(SUM(fisier_dimensiune), 0) FROM documente_mele WHERE abonat_id = ?1) "
                   "+ (SELECT COALESCE(SUM(fisier_dimensiune), 0) FROM templateuri WHERE abonat_id = ?1) AS BIGINT) "
                   "FROM abonati WHERE id = ?1");
    statement.bindAll(abonatId);
    return statement.step() ? statement.integer(0) : 0;
}

void StorageQuota::admit(Database &db, std::int64_t abonatId, std::int64_t adding, std::int64_t replacing) const
{
    if (adding <= replacing)
        return;
    // Room is the limit minus what stays once the replaced file is gone, and never less than 0.
    // For example, with a 1024 MiB limit, 1000 MiB used and 100 MiB replaced, room is 124 MiB, so
    // adding 150 MiB throws.
    const std::int64_t room = std::max<std::int64_t>(0, m_limit - (used(db, abonatId) - replacing));
    if (adding <= room)
        return;
    throw ApiError::tooLarge("Spațiul de stocare al abonamentului este plin: limita este de " + sizeText(m_limit) +
                             " și mai este loc pentru " + sizeText(room) + ", iar fișierul are " + sizeText(adding) +
                             ". Șterge documente sau template-uri de care nu mai ai nevoie.");
}
