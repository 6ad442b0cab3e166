#pragma once

#include "common/json.h"
#include "storage/database.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

enum class FieldKind { Text, Integer, Decimal, Flag, Date };

// Another of the caller's records that a field names; it must exist and belong to the caller.
enum class Reference { None, Client, Categorie, Contract };

// One field of a record as the client sends it and as it is stored: the JSON key is also the
// column name.
struct FieldRule {
    std::string_view key;
    FieldKind kind = FieldKind::Text;
    bool required = false;       // a new record must carry a (non-null) value
    bool notBlank = false;       // a text that must hold more than white space
    SqlValue fallback = nullptr; // stored when the value is missing or null
    std::vector<std::string_view> vocabulary = {};
    std::size_t maxLength = 500; // characters, for texts
    std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
    std::int64_t maximum = std::numeric_limits<std::int64_t>::max();
    Reference reference = Reference::None;
};

enum class ParseMode {
    Create, // every field gets a value: the one sent, else its fallback
    Change, // only the fields present in the body change
};

struct ColumnValue {
    std::string_view column;
    SqlValue value;
};

// Reads and checks the fields of a request body. Keys the fields do not name are ignored.
// Throws ApiError (400) with a message naming the first faulty field.
std::vector<ColumnValue> parseFields(const Json &body, std::span<const FieldRule> fields, ParseMode mode);

// Throws ApiError (400) when a referenced record does not exist among the caller's records.
void checkReferences(Database &db, std::int64_t abonatId, std::span<const FieldRule> fields,
                     const std::vector<ColumnValue> &values);

// Throws ApiError (400) naming the field when a text holds a NUL character or is longer than
// maxLength characters.
void checkText(std::string_view key, const std::string &text, std::size_t maxLength);

// Text of a message naming a field: Câmpul „key” ...
std::string fieldMessage(std::string_view key, std::string_view rest);

// Limits shared by the records.
inline constexpr std::size_t longText = 20000;    // remarks, notes, descriptions
inline constexpr std::size_t moduleText = 200000; // a module's text
