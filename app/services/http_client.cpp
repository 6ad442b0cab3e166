#include "services/http_client.h"

#include "models/json_fields.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

QNetworkAccessManager &HttpClient::network()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager();
    return *manager;
}

namespace {

// Error codes from the network layer, proxies and the protocol mean that no trustworthy
// answer arrived; codes that only mirror an HTTP status still carry a real response.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400) || error == QNetworkReply::UnknownNetworkError
        || error == QNetworkReply::UnknownProxyError;
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::send(Method method, QUrl url, HttpHeaders headers, QByteArray body)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A redirect could carry the bearer token to another origin; the backend never redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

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
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw AppError(reply->errorString());

    HttpResponse response;
    response.status = status.toInt();
    response.contentType = reply->rawHeader("Content-Type");
    response.body = reply->readAll();
    co_return response;
}
