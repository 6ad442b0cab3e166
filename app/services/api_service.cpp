#include "services/api_service.h"

#include "models/app_error.h"
#include "services/backend_address.h"
#include "services/session_token.h"
#include "services/worker_thread.h"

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

// Above this size an answer is decoded on a worker thread: a register of thousands of rows takes
// longer to decode than a frame lasts, while a small answer is decoded sooner than a thread
// hands it back.
constexpr qsizetype decodeOnWorkerBytes = 64 * 1024;

// Made outside the coroutine that awaits it (see worker_thread.h).
QFuture<Envelope> decodeOnWorkerThread(HttpResponse response)
{
    return startOnWorkerThread<Envelope>(
        [response = std::move(response)] { return ApiService::_parseResponse(response); });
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
        HttpResponse response = co_await HttpClient::send(HttpClient::Method::Get, url, SessionToken::headers());
        if (response.body.size() <= decodeOnWorkerBytes)
            co_return _parseResponse(response);
        co_return co_await decodeOnWorkerThread(std::move(response));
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
    return Envelope::fromResponse(response.status, response.contentType, response.body);
}

QString ApiService::_scurtExtract(const QString &body)
{
    return Envelope::shortExtract(body);
}
