#pragma once

#include <cstdint>

class Database;

// The most bytes of files one subscriber may keep: its personal documents, its personal templates
// and its signature and stamp images. The global library belongs to no subscriber and does not
// count. A file that takes another's place counts only its own size.
class StorageQuota {
public:
    static constexpr std::int64_t defaultLimit = std::int64_t{1} << 30;

    explicit StorageQuota(std::int64_t limit) : m_limit(limit) {}

    [[nodiscard]] std::int64_t limit() const { return m_limit; }

    // The bytes the subscriber's files take now.
    [[nodiscard]] static std::int64_t used(Database &db, std::int64_t abonatId);

    // Refuses (ApiError, 413) a file of `adding` bytes in place of `replacing` bytes when the
    // subscriber would then keep more than the limit. A file that takes no more room than the one
    // it replaces always passes, so that a subscriber left above a lowered limit can still shrink.
    void admit(Database &db, std::int64_t abonatId, std::int64_t adding, std::int64_t replacing = 0) const;

private:
    std::int64_t m_limit;
};
