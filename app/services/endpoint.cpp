/*
 * Implements the shared request helpers. get and post reach a script through ApiService with the
 * action in the query. content and image turn an Envelope into typed results; contentOf and
 * imageOf await a request and then convert it. download skips the Envelope entirely: it needs a
 * session token first, then returns the raw bytes from HttpClient.
 */
#include "services/endpoint.h"

#include "services/auth_service.h"

#include <QUrlQuery>

namespace Endpoint {

QString actionAddress(const QString &script, const QString &action)
{
    // The action is appended as written.
    return ApiService::endpoint(script) + QStringLiteral("?action=") + action;
}

QCoro::Task<Envelope> get(QString script, QString action, Query query)
{
    // Replaces any "action" key the caller put in query.
    query.insert(QStringLiteral("action"), action);
    return ApiService::get(ApiService::endpoint(script), query);
}

QCoro::Task<Envelope> post(QString script, QString action, OrderedJsonObject body)
{
    return ApiService::post(actionAddress(script, action), body);
}

QCoro::Task<Envelope> postId(QString script, QString action, int id)
{
    return post(script, action, {{QStringLiteral("id"), id}});
}

std::optional<QJsonArray> content(const Envelope &envelope)
{
    // A refusal or null data gives nothing, while a successful empty list gives an empty array, so
    // callers can tell "none saved" from "saved empty".
    if (!envelope.success() || envelope.data().isNull() || envelope.data().isUndefined())
        return std::nullopt;
    // The array is checked whole before it is returned, so a caller never receives a partly valid
    // list.
    if (!envelope.data().isArray())
        throw RecordError(QStringLiteral("Conținutul salvat nu este o listă"));
    const QJsonArray blocks = envelope.data().toArray();
    for (const QJsonValue block : blocks)
        if (!block.isObject())
            throw RecordError(QStringLiteral("Conținutul salvat conține un element care nu este obiect"));
    return blocks;
}

std::optional<QByteArray> image(const Envelope &envelope)
{
    if (!envelope.success() || !envelope.data().isObject())
        return std::nullopt;
    const QJsonValue imagine = envelope.data().toObject().value(QStringLiteral("imagine"));
    if (imagine.isNull() || imagine.isUndefined())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(imagine.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The isString test is needed because a non-string value's toString() is empty and would
    // decode without error.
    if (!imagine.isString() || !decoded)
        throw RecordError(QStringLiteral("Imaginea primită nu este Base64 valid"));
    return *decoded;
}

QCoro::Task<std::optional<QJsonArray>> contentOf(QCoro::Task<Envelope> request)
{
    co_return content(co_await std::move(request));
}

QCoro::Task<std::optional<QByteArray>> imageOf(QCoro::Task<Envelope> request)
{
    co_return image(co_await std::move(request));
}

QCoro::Task<std::optional<QByteArray>> download(QString script, int id)
{
    const std::optional<QString> token = AuthService::token();
    // Without a token no request is made.
    if (!token)
        co_return std::nullopt;
    QUrl url(ApiService::endpoint(script));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("download"));
    query.addQueryItem(QStringLiteral("id"), QString::number(id));
    url.setQuery(query);
    // In the header rather than the address, which proxies and logs keep.
    const HttpResponse response = co_await HttpClient::send(HttpClient::Method::Get, url, AuthService::authHeaders());
    // Any status other than 200, redirects included, yields nothing rather than an error.
    if (response.status != 200)
        co_return std::nullopt;
    co_return response.body;
}

QString fisierBase64(const QByteArray &bytes)
{
    // e.g. the two bytes "ab" give "YWI=".
    return QString::fromLatin1(bytes.toBase64());
}

QCoro::Task<Envelope> uploadBlob(QString script, int id, QString fisierNume, QByteArray bytes)
{
    return post(script, QStringLiteral("upload_blob"),
                {
                    {QStringLiteral("id"), id},
                    {QStringLiteral("fisier_nume"), fisierNume},
                    {QStringLiteral("fisier_base64"), fisierBase64(bytes)},
                });
}

} // namespace Endpoint
