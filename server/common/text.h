#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct sqlite3;

// Search key of a text: lower case, Romanian letters without their diacritics (ă â → a, î → i,
// ș ş → s, ț ţ → t), so that "sectiune" finds "Secțiune".
// Only ASCII letters change case; other letters stay as they are. PostgreSQL's fold() (see
// storage/postgres.cpp) answers the same, so a search finds the same rows on both backends.
std::string foldForSearch(std::string_view text);

// Makes fold(text) available to SQL on this connection.
void registerTextFunctions(sqlite3 *db);

// Number of characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text);

// A real calendar date written "yyyy-MM-dd".
bool isIsoDate(std::string_view text);

// Whether the text holds control characters or invisible format characters (soft hyphen,
// zero-width and direction marks, ...), which no e-mail address needs and which PostgreSQL's
// case-insensitive collation skips when it compares. Walks UTF-8 without checking it.
bool hasHiddenCharacters(std::string_view text);

// A plausible e-mail address: one "@", something on both sides, no spaces, no hidden characters.
bool isPlausibleEmail(std::string_view text);

std::string asciiLower(std::string_view text);

// A file name the client gives as a label: no folders, no control characters, not "." or "..".
bool isSafeFileName(std::string_view name);

// The MIME type we answer for a stored file with this name.
std::string mimeTypeForFileName(std::string_view name);
