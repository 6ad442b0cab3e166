// The server's reading of a request and of its body, without storage: the first line is the
// request target (path and query), the rest the body. The query and the body are read as the
// HTTP front reads them, and an accepted body goes through every body reader the scripts use:
// the identifier and text readers and the field rules of every record. Whatever comes in, the
// answer is the data or a refusal (400) that names what is wrong: never another exception. The
// whole input is also written as a JSON string by the server's own writer, which must agree with
// the library's byte for byte.
#include "fuzz_check.h"

#include "common/api_error.h"
#include "http/dispatch.h"
#include "http/request_context.h"
#include "records/fields.h"
#include "records/records.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// Runs one reader; only a refusal of the request may come out of it.
template<typename Read>
void refusedOrRead(Read read)
{
    try {
        read();
    } catch (const ApiError &error) {
        FUZZ_CHECK(error.status() == 400);
        FUZZ_CHECK(std::string_view(error.what()).size() > 0);
    }
}

const std::vector<const RecordTable *> &recordTables()
{
    static const std::vector<const RecordTable *> tables{
        &clientTable(),
        &categoryTable(),
        &serviceTable(),
        &contractTable(),
        &pvTable(),
        &letterTable(),
        &attachedDocumentTable(),
        &moduleTable(Catalogue::Contract),
        &moduleTable(Catalogue::Pv),
        &moduleTable(Catalogue::Adresa),
    };
    return tables;
}

void readFields(const RecordTable &records, const Json &body, ParseMode mode)
{
    for (const ColumnValue &value : parseFields(body, records.fields, mode)) {
        // An accepted text reaches the database whole.
        if (const auto *text = std::get_if<std::string>(&value.value))
            FUZZ_CHECK(text->find('\0') == std::string::npos);
        if (const auto *number = std::get_if<double>(&value.value))
            FUZZ_CHECK(std::isfinite(*number));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string target(input.substr(0, lineEnd));
    const std::string bodyText(input.substr(std::min(lineEnd + 1, input.size())));

    // Any bytes as a JSON string: written straight, exactly as the library writes them.
    std::string quoted;
    appendJsonString(quoted, bodyText);
    FUZZ_CHECK(quoted == dumpJson(Json(bodyText)));

    std::multimap<std::string, std::string> query;
    refusedOrRead([&] { query = readQuery(target); });
    Json body;
    refusedOrRead([&] { body = readBody(bodyText); });
    if (!body.is_object())
        return 0;

    const RequestContext request(query, body, Caller{.abonatId = 1}, "", "127.0.0.1");
    for (const auto &parameter : query)
        refusedOrRead([&] { (void)request.queryId(parameter.first); });
    for (const auto &item : body.items()) {
        refusedOrRead([&] { (void)request.bodyId(item.key()); });
        refusedOrRead([&] { (void)request.bodyText(item.key(), 500); });
    }
    for (const RecordTable *records : recordTables()) {
        refusedOrRead([&] { readFields(*records, body, ParseMode::Create); });
        refusedOrRead([&] { readFields(*records, body, ParseMode::Change); });
    }
    // Whatever was accepted can be echoed back in an envelope, which is itself valid JSON.
    FUZZ_CHECK(Json::accept(Reply::ok(bodyText, body).envelope()));
    return 0;
}
