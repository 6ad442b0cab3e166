/*
 * Folds Romanian text for searching, in C++ and inside SQLite as the SQL function fold, and checks
 * text from users: dates, e-mail addresses, hidden characters and file names, plus the MIME type a
 * file name implies. foldForSearch walks the UTF-8 with sequenceLength and decode and replaces
 * only the listed Romanian letters. sqlFold hands each SQL value to foldForSearch, so queries and
 * C++ code fold identically once registerTextFunctions has run on a connection.
 * hasHiddenCharacters decodes on its own, apart from decode.
 */
#include "common/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <utility>

namespace {

// Code points of the Romanian letters with diacritics and the plain letter each folds to.
constexpr std::array<std::pair<char32_t, char>, 14> romanianLetters{{
    {U'Ă', 'a'},
    {U'ă', 'a'},
    {U'Â', 'a'},
    {U'â', 'a'},
    {U'Î', 'i'},
    {U'î', 'i'},
    {U'Ș', 's'},
    {U'ș', 's'},
    {U'Ş', 's'},
    {U'ş', 's'},
    {U'Ț', 't'},
    {U'ț', 't'},
    {U'Ţ', 't'},
    {U'ţ', 't'},
}};

// Length of the UTF-8 sequence that starts with this byte (1 for stray continuation bytes).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

char32_t decode(std::string_view sequence)
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
    case 2:
        // Keeps only the payload bits of each byte: "ă" is C4 83, so (0x04 << 6) | 0x03 = U+0103.
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default:
        return byte(0);
    }
}

void sqlFold(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // NULL stays NULL, so fold(column) on a missing value behaves like the column itself in
    // comparisons.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its byte count, so the count measures the UTF-8 form just
    // produced; SQLITE_TRANSIENT makes SQLite copy the result before folded is destroyed.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const std::string folded =
        foldForSearch(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The extension after the last ".", lower case; empty when there is none.
std::string fileExtension(std::string_view name)
{
    // "Raport.PDF" gives "pdf", "a.tar.gz" gives "gz", and a name without a dot gives the empty
    // string.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return asciiLower(name.substr(dot + 1));
}

} // namespace

std::string foldForSearch(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    // Each sequence yields one byte or itself, so the result never outgrows the reserve. Example:
    // "Știință" folds to "stiinta", with Ș, ț and ă replaced.
    for (std::size_t i = 0; i < text.size();) {
        // min keeps a sequence cut off at the end of the text within bounds; its partial bytes are
        // then decoded or copied as they stand.
        const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view sequence = text.substr(i, length);
        if (length == 1) {
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(sequence[0])));
        } else {
            const char32_t codePoint = decode(sequence);
            const auto match = std::find_if(romanianLetters.begin(), romanianLetters.end(),
                                            [&](const auto &entry) { return entry.first == codePoint; });
            // Other multi-byte letters, such as É, are copied unchanged, not lower-cased.
            if (match != romanianLetters.end())
                folded += match->second;
            else
                folded += sequence;
        }
        i += length;
    }
    return folded;
}

void registerTextFunctions(sqlite3 *db)
{
    // SQLITE_DETERMINISTIC lets SQLite treat fold as a pure function of its single argument, for
    // instance in indexes on expressions.
    sqlite3_create_function_v2(db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlFold, nullptr, nullptr,
                               nullptr);
}

std::size_t characterCount(std::string_view text)
{
    // Counts bytes that are not continuation bytes (10xxxxxx), the number of code points in valid
    // UTF-8: "ă" is two bytes and one character.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isIsoDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    const auto number = [&](std::size_t from, std::size_t length) {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                           std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                           std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    // ok() checks the calendar, so a thirteenth month, a 31 April or 29 February outside a leap
    // year fail despite the right shape.
    return date.ok();
}

namespace {

// Control characters (C0, DEL, C1) and the format characters that a collation may skip when it
// compares: soft hyphen, zero-width and direction marks, word joiners, the byte-order mark, tags.
bool isHiddenCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C ||
           c == 0x6DD || c == 0x70F || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

} // namespace

bool hasHiddenCharacters(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The mask 0x7F >> length keeps 5, 4 or 3 payload bits of the lead: E2 80 8B gives (0x2 <<
        // 12) | (0x00 << 6) | 0x0B = U+200B, a zero-width space.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // Bytes past the end are not read; a cut-off sequence is judged on the bits it has.
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        if (isHiddenCharacter(c))
            return true;
        at += length;
    }
    return false;
}

bool isPlausibleEmail(std::string_view text)
{
    // 254 bytes is the longest accepted; otherwise only no spaces or hidden characters and exactly
    // one @ with text on both sides, so "a@b" passes while "@b", "a@" and "a@b@c" fail.
    if (text.empty() || text.size() > 254)
        return false;
    if (hasHiddenCharacters(text) || text.find(' ') != std::string_view::npos)
        return false;
    const std::size_t at = text.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < text.size() &&
           text.find('@', at + 1) == std::string_view::npos;
}

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isSafeFileName(std::string_view name)
{
    // The 200 limit counts characters, not bytes.
    if (name.empty() || characterCount(name) > 200)
        return false;
    // Names made only of dots, such as "." and "..", would name the folder itself or its parent.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; }))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Path separators of both conventions, the drive colon and control bytes are refused.
        return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
    });
}

std::string mimeTypeForFileName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"doc", "application/msword"},
        {"pdf", "application/pdf"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"xls", "application/vnd.ms-excel"},
        {"rtf", "application/rtf"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"txt", "text/plain"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
    }};
    // Matched on the lower-cased extension, so "Scan.JPG" gives image/jpeg; unknown extensions and
    // names without a dot get application/octet-stream.
    const std::string extension = fileExtension(name);
    const auto match =
        std::find_if(types.begin(), types.end(), [&](const auto &entry) { return entry.first == extension; });
    return match != types.end() ? std::string(match->second) : "application/octet-stream";
}
