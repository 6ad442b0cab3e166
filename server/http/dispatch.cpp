/*
 * Turns one incoming request into a Reply. answerRequest checks the script, decodes the query from
 * the target, finds the route for its action and checks the method. When the route needs a
 * subscriber, it resolves the caller from a token, then parses a POST body into a JSON object and
 * calls the route's handler. Each refusal along the way is an ApiError that becomes a refusal
 * reply with its status; DatabaseUnavailable becomes 503 and any other exception 500, both logged
 * with the script name. The parsers bound what they accept: UTF-8 without NUL in the query, each
 * parameter once, and JSON limited in depth and in count of values.
 */
#include "http/dispatch.h"

#include "common/api_error.h"
#include "records/fields.h"
#include "storage/database_unavailable.h"

#include <iostream>
#include <regex>
#include <string_view>

namespace {

// Refuses bodies nested deeper than any request of ours needs, before they can exhaust the stack.
struct TooDeep {};
// Refuses bodies of more values than any request of ours sends, before their tree takes many
// times the body's size in memory (a 24 MB "[[],[],...]" holds millions).
struct TooManyValues {};
// Object starts and array starts count together with other values against this limit.
constexpr std::size_t maxBodyValues = 100000;

// The refusal of a number too large for a double (1e400), naming the key it came under when
// that key is a plain field name.
ApiError numberOutOfRange(const std::string &key)
{
    // Only a key that passes isPlainName is quoted in the message; any other key gets the general
    // wording.
    if (isPlainName(key))
        return ApiError::badRequest(fieldMessage(key, "conține un număr în afara intervalului permis."));
    return ApiError::badRequest("Corpul cererii conține un număr în afara intervalului permis.");
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit; percentDecoded refuses the whole target then.
    return -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // '+' stands for a space, as in form-encoded queries.
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: for "%4" at the end, i + 2 equals the size, so
            // both are -1 and the target is refused. "%41" gives 4 * 16 + 1 = 65, one byte, and i
            // then skips the two digits.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                throw ApiError::badRequest("Adresa cererii nu este codificată corect.");
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only
        // code points past U+10FFFF, so they fall to the refusal below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        // The smallest code point each length may carry: E0 80 80 decodes to 0, below 0x800, and
        // is refused as overlong; F4 90 80 80 decodes to 0x110000 and is refused as too large.
        const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// A decoded name or value of the query. Text columns of PostgreSQL refuse NUL and invalid UTF-8
// where SQLite would store them; both backends refuse them here alike, before any script sees them.
std::string queryText(std::string_view encoded)
{
    // Decoding comes first, so an encoded %00 or invalid byte is caught by the checks below.
    std::string text = percentDecoded(encoded);
    if (text.find('\0') != std::string::npos || !isValidUtf8(text))
        throw ApiError::badRequest(
            "Adresa cererii conține caractere nepermise (caracterul NUL sau text care nu este UTF-8 valid).");
    return text;
}

std::string parameter(const std::multimap<std::string, std::string> &query, const std::string &name)
{
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

std::string bearerToken(const std::string &header)
{
    const std::string prefix = "Bearer ";
    // The prefix is case-sensitive and must be followed by at least one character; otherwise the
    // result is empty, which answerRequest treats as no token.
    if (header.size() > prefix.size() && header.compare(0, prefix.size(), prefix) == 0)
        return header.substr(prefix.size());
    return {};
}

} // namespace

bool isPlainName(const std::string &text)
{
    // Up to 40 lowercase ASCII letters or underscores; messages and the log quote a name only when
    // it passes this test.
    static const std::regex plain("[a-z_]{1,40}");
    return std::regex_match(text, plain);
}

Json readBody(std::string_view text)
{
    if (text.empty())
        throw ApiError::badRequest("Corpul cererii lipsește; se așteaptă un obiect JSON.");
    Json body;
    std::string lastKey;
    std::size_t values = 0;
    try {
        body = Json::parse(text, [&lastKey, &values](int depth, Json::parse_event_t event, Json &parsed) {
            // Throwing a private type stops the parse at once; the catch below turns it into a
            // refusal.
            if (depth > 64)
                throw TooDeep{};
            if ((event == Json::parse_event_t::value || event == Json::parse_event_t::object_start ||
                 event == Json::parse_event_t::array_start) &&
                ++values > maxBodyValues)
                throw TooManyValues{};
            if (event == Json::parse_event_t::key)
                lastKey = parsed.get<std::string>();
            return true;
        });
    } catch (const TooDeep &) {
        throw ApiError::badRequest("Corpul cererii are o structură JSON prea adâncă.");
    } catch (const TooManyValues &) {
        throw ApiError::badRequest("Corpul cererii conține prea multe valori JSON.");
    } catch (const Json::parse_error &) {
        throw ApiError::badRequest("Corpul cererii nu este JSON valid.");
    } catch (const Json::out_of_range &) {
        // The parser reports a number that overflows a double this way, before its key's value
        // could be checked.
        throw numberOutOfRange(lastKey);
    }
    // Arrays, strings and numbers at the top are refused, since the body must be an object.
    if (!body.is_object())
        throw ApiError::badRequest("Corpul cererii trebuie să fie un obiect JSON.");
    return body;
}

std::multimap<std::string, std::string> readQuery(const std::string &target)
{
    std::multimap<std::string, std::string> query;
    const std::size_t mark = target.find('?');
    if (mark == std::string::npos)
        return query;
    std::string_view rest = std::string_view(target).substr(mark + 1);
    while (!rest.empty()) {
        // Without another '&', find gives npos, clamped to the size, so the last pair runs to the
        // end and remove_prefix then empties rest.
        const std::size_t end = std::min(rest.find('&'), rest.size());
        const std::string_view pair = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped.
        if (pair.empty())
            continue;
        // A pair without '=' is a name with an empty value: "?x" maps x to "".
        const std::size_t equals = std::min(pair.find('='), pair.size());
        std::string name = queryText(pair.substr(0, equals));
        std::string value = equals < pair.size() ? queryText(pair.substr(equals + 1)) : std::string();
        // A parameter given twice is refused rather than guessed at.
        if (query.contains(name))
            throw ApiError::badRequest("Parametrul „" + (isPlainName(name) ? name : std::string("?")) +
                                       "” apare de mai multe ori.");
        query.emplace(std::move(name), std::move(value));
    }
    return query;
}

Reply answerRequest(const Router &router, const Authenticator &authenticate, const IncomingRequest &request)
{
    try {
        // The script is checked before the query is decoded, so an unknown script answers 404 even
        // when its query is malformed.
        if (!router.knowsScript(request.script))
            throw ApiError::notFound("Script necunoscut.");
        auto query = readQuery(request.target);
        const std::string action = parameter(query, "action");
        if (action.empty())
            throw ApiError::badRequest("Lipsește parametrul „action”.");
        const Route *route = router.find(request.script, action);
        if (!route)
            throw ApiError::notFound(isPlainName(action) ? "Acțiune necunoscută: " + action + "."
                                                         : "Acțiune necunoscută.");
        if (route->method != request.method)
            throw ApiError(405, std::string("Acțiunea „") + action + "” se apelează cu " +
                                    (route->method == HttpMethod::Get ? "GET." : "POST."));

        // The header token is read for every route and passed into the context, even where no
        // caller is resolved.
        std::string token = bearerToken(request.authorization);
        // Downloads come from a plain GET that carries the token in the query instead.
        if (token.empty() && action == "download")
            token = parameter(query, "token");
        std::optional<Caller> caller;
        // Only subscriber routes authenticate; for others caller stays empty.
        if (route->audience == Audience::Subscriber) {
            if (token.empty())
                throw ApiError::unauthorized("Autentificare necesară. Autentificați-vă din nou.");
            caller = authenticate(token);
            if (!caller)
                throw ApiError::unauthorized("Sesiunea a expirat sau nu este validă. Autentificați-vă din nou.");
        }

        // A GET gets an empty object, so a handler reads its body the same way for either method.
        Json body = request.method == HttpMethod::Post ? readBody(request.body) : Json::object();
        RequestContext context(std::move(query), std::move(body), caller, token, request.clientAddress);
        return route->handler(context);
    } catch (const ApiError &error) {
        return Reply::refusal(error.status(), error.what());
    } catch (const DatabaseUnavailable &error) {
        std::clog << "baza de date indisponibilă la " << request.script << ": " << error.what() << std::endl;
        return Reply::refusal(503, "Serviciu indisponibil: baza de date nu răspunde. Încercați din nou în câteva "
                                   "momente.");
    } catch (const std::exception &error) {
        // The error text goes only to the log; the client gets a fixed message.
        std::clog << "eroare internă la " << request.script << ": " << error.what() << std::endl;
        return Reply::refusal(500, "Eroare internă a serverului.");
    }
}
