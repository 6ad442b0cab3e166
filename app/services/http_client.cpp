#include "services/http_client.h"

#include "models/app_error.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <optional>

QNetworkAccessManager &HttpClient::network()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager();
    return *manager;
}

namespace {

// Long enough for the slowest answer the backend composes; the fuzz target shortens it.
std::chrono::milliseconds idleTimeoutSetting{60'000};

// Network-layer and proxy failures (a refused or dropped connection, TLS, time-outs) and a
// broken protocol mean that no trustworthy answer arrived. Every other error code only mirrors
// the HTTP status of a complete answer (400 comes as a "protocol" code, 401 as an
// authentication one), which the caller reads itself.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 1 && code < 200) || error == QNetworkReply::ProtocolFailure ||
           error == QNetworkReply::UnknownNetworkError || error == QNetworkReply::UnknownProxyError;
}

// When the peer closes the connection in the middle of a body, Qt 6.4 now and then finishes
// the reply without an error and hands over the bytes that came; a body shorter than its
// declared length is a dropped connection, not an answer. The length counts the bytes delivered
// only without a transfer or content encoding: a chunked body ignores it, and Qt removes it from
// a body it decompresses itself.
std::optional<qint64> deliveredLength(const QNetworkReply &reply)
{
    bool declared = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&declared);
    if (!declared || !reply.rawHeader("Transfer-Encoding").isEmpty() || !reply.rawHeader("Content-Encoding").isEmpty())
        return std::nullopt;
    return length;
}

} // namespace

void HttpClient::setIdleTimeout(std::chrono::milliseconds timeout)
{
    idleTimeoutSetting = timeout;
}

QCoro::Task<HttpResponse> HttpClient::send(Method method, QUrl url, HttpHeaders headers, QByteArray body)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A redirect could carry the bearer token to another origin; the backend never redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(idleTimeoutSetting.count()));

    QNetworkReply *reply = method == Method::Get ? network().get(request) : network().post(request, body);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64) {
        if (received > maxBodyBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });

    co_await reply;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    if (tooLarge)
        throw AppError(QString::fromUtf8("răspunsul serverului depășește %1 MB").arg(maxBodyBytes / (1024 * 1024)));
    // Only the transfer time-out cancels a reply here (the size limit is told above).
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw AppError(QString::fromUtf8("serverul nu a mai trimis nimic timp de %1 s")
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(idleTimeoutSetting).count()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw AppError(reply->errorString());

    HttpResponse response;
    response.status = status.toInt();
    response.contentType = reply->rawHeader("Content-Type");
    response.body = reply->readAll();
    if (const std::optional<qint64> length = deliveredLength(*reply); length && response.body.size() < *length)
        throw AppError(QString::fromUtf8("conexiunea s-a întrerupt după %1 din %2 octeți ai răspunsului")
                           .arg(response.body.size())
                           .arg(*length));
    co_return response;
}
