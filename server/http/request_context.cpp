/*
 * Implements the readers that an action uses on one request and the replies it returns. The query
 * readers treat a missing parameter and an empty one alike, and the body readers treat a missing
 * key and JSON null alike. Every malformed value becomes a 400 ApiError that names the parameter
 * or key. The Reply builders fill the envelope's fields, and envelope writes them out as JSON text
 * with data inserted as it is.
 */
#include "http/request_context.h"

#include "common/api_error.h"
#include "records/fields.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

RequestContext::RequestContext(std::multimap<std::string, std::string> query, Json body, std::optional<Caller> caller,
                               std::string sessionToken, std::string clientAddress)
    : m_query(std::move(query)), m_body(std::move(body)), m_caller(caller), m_sessionToken(std::move(sessionToken)),
      m_clientAddress(std::move(clientAddress))
{}

const Caller &RequestContext::caller() const
{
    // Only actions that had a session get a caller. Asking for one elsewhere is a programming
    // error, not a client error.
    if (!m_caller)
        throw std::logic_error("action without a caller asked for one");
    return *m_caller;
}

std::optional<std::string> RequestContext::query(const std::string &name) const
{
    const auto found = m_query.find(name);
    // find returns the first pair with that name.
    if (found == m_query.end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

std::int64_t RequestContext::queryId(const std::string &name) const
{
    const auto value = query(name);
    // Up to 18 digits always fits in int64_t, whose maximum has 19, so stoll cannot overflow.
    // Signs, spaces and other bases fail the check. "0042" reads as 42, and "000" passes the check
    // but is refused below as 0.
    const bool wellFormed = value && value->size() <= 18 && std::all_of(value->begin(), value->end(), [](char c) {
                                return std::isdigit(static_cast<unsigned char>(c));
                            });
    // A malformed value becomes 0 so that it shares the single refusal below.
    const std::int64_t id = wellFormed ? std::stoll(*value) : 0;
    if (id <= 0)
        throw ApiError::badRequest("Parametrul „" + name + "” lipsește sau nu este un identificator valid.");
    return id;
}

bool RequestContext::has(std::string_view key) const
{
    return m_body.contains(key);
}

std::int64_t RequestContext::bodyId(std::string_view key) const
{
    const auto found = m_body.find(key);
    if (found == m_body.end() || found->is_null())
        throw ApiError::badRequest(fieldMessage(key, "este obligatoriu."));
    // Floats, strings, booleans, zero, negatives and unsigned values above INT64_MAX are all
    // refused.
    if (!found->is_number_integer() || found->get<std::int64_t>() <= 0 ||
        (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        throw ApiError::badRequest(fieldMessage(key, "trebuie să fie un identificator (număr întreg pozitiv)."));
    return found->get<std::int64_t>();
}

std::string RequestContext::bodyText(std::string_view key, std::size_t maxLength) const
{
    auto text = optionalBodyText(key, maxLength);
    if (!text)
        throw ApiError::badRequest(fieldMessage(key, "este obligatoriu."));
    return *text;
}

std::optional<std::string> RequestContext::optionalBodyText(std::string_view key, std::size_t maxLength) const
{
    const auto found = m_body.find(key);
    if (found == m_body.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw ApiError::badRequest(fieldMessage(key, "trebuie să fie text."));
    const std::string &text = found->get_ref<const std::string &>();
    checkText(key, text, maxLength);
    return text;
}

Reply Reply::ok(std::string message, const Json &data)
{
    // The data is serialised once here, so the Reply carries only its text.
    return ok(std::move(message), JsonText{dumpJson(data)});
}

Reply Reply::ok(std::string message, JsonText data)
{
    Reply reply;
    reply.message = std::move(message);
    reply.data = std::move(data);
    return reply;
}

Reply Reply::created(std::string message, std::int64_t id)
{
    // For example, id 7 gives the data {"id":7}.
    return ok(std::move(message), Json{{"id", id}});
}

Reply Reply::refusal(int status, std::string message)
{
    Reply reply;
    reply.status = status;
    reply.success = false;
    reply.message = std::move(message);
    return reply;
}

Reply Reply::download(FileReply file)
{
    Reply reply;
    reply.file = std::move(file);
    return reply;
}

std::string Reply::envelope() const
{
    // The message is escaped by appendJsonString, but data.text is inserted verbatim, so it must
    // already be valid JSON; it defaults to null. The 9 reserved bytes are the 8 of ,"data": plus
    // the closing brace.
    std::string text = success ? R"({"success":true,"message":)" : R"({"success":false,"message":)";
    appendJsonString(text, message);
    text.reserve(text.size() + data.text.size() + 9);
    text += R"(,"data":)";
    text += data.text;
    text += '}';
    return text;
}
