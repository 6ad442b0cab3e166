/*
 * Turns a JSON request body into checked column values for a record. parseFields walks the field
 * rules in order, reads each present value through the reader for its kind and collects key–value
 * pairs. checkReferences then confirms that each referenced id exists among the caller's records.
 * Every rejection is an ApiError 400 whose message, built by fieldMessage, names the field.
 */
#include "records/fields.h"

#include "common/api_error.h"
#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

SqlValue readText(const FieldRule &field, const Json &value)
{
    if (!value.is_string())
        throw ApiError::badRequest(fieldMessage(field.key, "trebuie să fie text."));
    const std::string &text = value.get_ref<const std::string &>();
    checkText(field.key, text, field.maxLength);
    // Blank means only spaces, tabs, carriage returns and newlines; an empty text counts as blank
    // too.
    if (field.notBlank && text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw ApiError::badRequest(fieldMessage(field.key, "nu poate fi gol."));
    // An empty vocabulary allows any text; otherwise the text must equal one entry exactly, case
    // included.
    if (!field.vocabulary.empty() &&
        std::find(field.vocabulary.begin(), field.vocabulary.end(), text) == field.vocabulary.end())
        throw ApiError::badRequest(fieldMessage(field.key, "are o valoare nepermisă."));
    return text;
}

SqlValue readInteger(const FieldRule &field, const Json &value)
{
    // A JSON unsigned value above INT64_MAX, such as 9223372036854775808, is refused here rather
    // than wrapping to a negative number in the get below.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        throw ApiError::badRequest(fieldMessage(field.key, "trebuie să fie un număr întreg."));
    const auto number = value.get<std::int64_t>();
    if (number < field.minimum || number > field.maximum)
        throw ApiError::badRequest(fieldMessage(field.key, "are o valoare în afara intervalului permis."));
    return number;
}

SqlValue readDecimal(const FieldRule &field, const Json &value)
{
    if (!value.is_number())
        throw ApiError::badRequest(fieldMessage(field.key, "trebuie să fie un număr."));
    const auto number = value.get<double>();
    // NaN, infinities and magnitudes above 1e13 are refused; 1e13 itself passes.
    if (!std::isfinite(number) || std::fabs(number) > 1e13)
        throw ApiError::badRequest(fieldMessage(field.key, "are o valoare în afara intervalului permis."));
    return number;
}

SqlValue readFlag(const FieldRule &field, const Json &value)
{
    // true and false, or the integers 0 and 1, are all stored as an int64 0 or 1; 2 or 0.0 are
    // refused.
    if (value.is_boolean())
        return std::int64_t(value.get<bool>() ? 1 : 0);
    // Two different comparisons: the check takes json's templated operator== calls for one.
    if (value.is_number_integer() && (value == 0 || value == 1)) // NOLINT(misc-redundant-expression)
        return value.get<std::int64_t>();
    throw ApiError::badRequest(fieldMessage(field.key, "trebuie să fie true sau false."));
}

SqlValue readDate(const FieldRule &field, const Json &value)
{
    // The empty string is let past this check so that it can clear the date below; any other text
    // must pass isIsoDate.
    if (!value.is_string() ||
        (!value.get_ref<const std::string &>().empty() && !isIsoDate(value.get_ref<const std::string &>())))
        throw ApiError::badRequest(fieldMessage(field.key, "trebuie să fie o dată în formatul AAAA-LL-ZZ."));
    const std::string &text = value.get_ref<const std::string &>();
    if (text.empty()) {
        // An emptied date means "no date".
        if (field.required)
            throw ApiError::badRequest(fieldMessage(field.key, "este obligatoriu."));
        return nullptr;
    }
    return text;
}

SqlValue readValue(const FieldRule &field, const Json &value)
{
    switch (field.kind) {
    case FieldKind::Text:
        return readText(field, value);
    case FieldKind::Integer:
        return readInteger(field, value);
    case FieldKind::Decimal:
        return readDecimal(field, value);
    case FieldKind::Flag:
        return readFlag(field, value);
    case FieldKind::Date:
        return readDate(field, value);
    }
    // Reached only for a kind outside the enumeration, which then reads as null.
    return nullptr;
}

struct ReferenceTarget {
    const char *table;
    const char *message;
};

ReferenceTarget targetOf(Reference reference)
{
    switch (reference) {
    case Reference::Client:
        return {"clienti", "Clientul ales nu există."};
    case Reference::Categorie:
        return {"categorii", "Categoria aleasă nu există."};
    case Reference::Contract:
        return {"contracte", "Contractul ales nu există."};
    case Reference::None:
        break;
    }
    // Reference::None has no table; checkReferences skips such fields before calling this, so the
    // null pointers are never used.
    return {nullptr, nullptr};
}

} // namespace

std::string fieldMessage(std::string_view key, std::string_view rest)
{
    return "Câmpul „" + std::string(key) + "” " + std::string(rest);
}

void checkText(std::string_view key, const std::string &text, std::size_t maxLength)
{
    // SQLite would keep the NUL and everything after it, while most readers stop at it: the text
    // would show differently from what was stored.
    if (text.find('\0') != std::string::npos)
        throw ApiError::badRequest(fieldMessage(key, "conține caracterul NUL (\\u0000), care nu este permis."));
    // Length is counted by characterCount rather than in bytes, against the field's maxLength.
    if (characterCount(text) > maxLength)
        throw ApiError::badRequest(fieldMessage(key, "depășește " + std::to_string(maxLength) + " de caractere."));
}

std::vector<ColumnValue> parseFields(const Json &body, std::span<const FieldRule> fields, ParseMode mode)
{
    std::vector<ColumnValue> values;
    for (const FieldRule &field : fields) {
        const auto found = body.find(field.key);
        const bool present = found != body.end();
        // In Change mode an absent key leaves its column as it is. A key sent as null still goes
        // on to the required check or the fallback.
        if (!present && mode == ParseMode::Change)
            continue;
        if (!present || found->is_null()) {
            if (field.required)
                throw ApiError::badRequest(fieldMessage(field.key, "este obligatoriu."));
            // In Create mode every rule yields exactly one pair, so the result lists each field
            // once, in rule order.
            values.push_back({field.key, field.fallback});
            continue;
        }
        values.push_back({field.key, readValue(field, *found)});
    }
    return values;
}

void checkReferences(Database &db, std::int64_t abonatId, std::span<const FieldRule> fields,
                     const std::vector<ColumnValue> &values)
{
    for (const ColumnValue &value : values) {
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const FieldRule &f) { return f.key == value.column; });
        // Fields without a reference and null values need no row; columns that match no rule are
        // skipped too.
        if (field == fields.end() || field->reference == Reference::None ||
            std::holds_alternative<std::nullptr_t>(value.value))
            continue;
        const ReferenceTarget target = targetOf(field->reference);
        // The abonat_id condition makes another subscriber's record look missing, with the same
        // message as an id that does not exist.
        Statement statement =
            db.prepare(std::string("SELECT 1 FROM ") + target.table + " WHERE id = ? AND abonat_id = ?");
        statement.bind(1, value.value).bind(2, abonatId);
        if (!statement.step())
            throw ApiError::badRequest(target.message);
    }
}
