#include "services/api_service.h"

#include "models/app_error.h"
#include "services/backend_address.h"
#include "services/session_token.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

// Inside coroutines texts are built with QString::fromUtf8: g++ 12 rejects the static array
// behind QStringLiteral there ("array used as initializer").

namespace {

QUrl &base()
{
    static QUrl url(QString::fromLatin1(BackendAddress::localServer));
    return url;
}

Envelope networkError(const QString &error)
{
    return Envelope::failure(QString::fromUtf8("Eroare rețea: %1").arg(error));
}

// Bodies are read as UTF-8, the backend's charset; bytes that are not UTF-8 cannot be text.
std::optional<QString> decodeText(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

void ApiService::setBaseUrl(const QUrl &url)
{
    base() = url;
}

QString ApiService::endpoint(const QString &script)
{
    QString root = base().toString(QUrl::StripTrailingSlash);
    return root + QString::fromUtf8("/scrivela/api/") + script;
}

QCoro::Task<Envelope> ApiService::get(QString address, QMap<QString, QString> parameters)
{
    QUrl url(address);
    // Every key and value is percent-encoded in full: a "+" or "&" in a search text must reach
    // the backend as itself, not as a space or a new parameter.
    QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    items.removeIf([&](const auto &item) { return parameters.contains(item.first); });
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        items.append({it.key(), it.value()});
    QStringList encoded;
    for (const auto &[key, value] : items)
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    url.setQuery(encoded.isEmpty() ? QString() : encoded.join(u'&'), QUrl::StrictMode);
    try {
        const HttpResponse response = co_await HttpClient::send(HttpClient::Method::Get, url, SessionToken::headers());
        co_return _parseResponse(response);
    } catch (const AppError &error) {
        co_return networkError(error.text());
    }
}

QCoro::Task<Envelope> ApiService::post(QString address, OrderedJsonObject body)
{
    try {
        const HttpResponse response = co_await HttpClient::send(HttpClient::Method::Post, QUrl(address),
                                                                SessionToken::headers(), body.toJsonText());
        co_return _parseResponse(response);
    } catch (const AppError &error) {
        co_return networkError(error.text());
    }
}

Envelope ApiService::_parseResponse(const HttpResponse &response)
{
    const QByteArray &body = response.body;
    const bool declaredJson = response.contentType.contains("application/json");
    const QByteArray start = body.left(64).trimmed();
    const bool looksJson = start.startsWith('{') || start.startsWith('[');
    if (!declaredJson && !looksJson) {
        const std::optional<QString> text = decodeText(body);
        if (!text)
            return networkError(QString::fromUtf8("răspunsul nu este text UTF-8"));
        const QString shortened = text->size() > 200 ? text->left(200) + QString::fromUtf8("...") : *text;
        QJsonObject envelope = Envelope::failure(
                                   QString::fromUtf8("Server %1: %2").arg(response.status).arg(_scurtExtract(shortened)))
                                   .json();
        envelope.insert(QString::fromUtf8("_raw_status"), response.status);
        return Envelope(envelope);
    }

    // A body that opens as an object or a list is read as it came: large lists are never
    // copied. Anything else is wrapped in a list so that a lone number or text decodes too and
    // is refused as "not an object" rather than as a syntax error.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(looksJson ? body : "[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        // The reader checks the UTF-8 of every text it reads; a body that is not UTF-8 at all
        // says so rather than where its syntax broke.
        if (error.error == QJsonParseError::IllegalUTF8String || !decodeText(body))
            return networkError(QString::fromUtf8("răspunsul nu este text UTF-8"));
        return Envelope::failure(QString::fromUtf8("Răspuns JSON invalid: %1").arg(error.errorString()));
    }
    const QJsonValue value = looksJson ? (document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()))
                                       : document.array().at(0);
    if (!value.isObject() || (!looksJson && document.array().size() != 1))
        return Envelope::failure(QString::fromUtf8("Răspuns JSON invalid: răspunsul nu este un obiect JSON"));
    return Envelope(value.toObject());
}

QString ApiService::_scurtExtract(const QString &body)
{
    static const QRegularExpression tag(QString::fromUtf8("<[^>]+>"));
    static const QRegularExpression whitespace(QString::fromUtf8("\\s+"));
    QString text = body;
    text.replace(tag, QString::fromUtf8(" "));
    text.replace(whitespace, QString::fromUtf8(" "));
    text = text.trimmed();
    return text.size() > 120 ? text.left(120) + QString::fromUtf8("...") : text;
}
