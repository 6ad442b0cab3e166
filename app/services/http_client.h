#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// One long-lived network manager for the whole process: a reply whose manager is deleted
// never completes its await.
class HttpClient {
public:
    enum class Method { Get, Post };

    // Answers larger than this are abandoned rather than held in memory.
    static constexpr qint64 maxBodyBytes = 100 * 1024 * 1024;

    // Sends one request and answers the response, whatever its status. Throws AppError with
    // the transport's own text when no complete answer arrives (refused, dropped, TLS, ...).
    [[nodiscard]] static QCoro::Task<HttpResponse> send(Method method, QUrl url, HttpHeaders headers,
                                                        QByteArray body = {});

    [[nodiscard]] static QNetworkAccessManager &network();

    // A request during which nothing arrives or leaves for this long is abandoned: a connection
    // dropped in the middle of a chunked answer otherwise never ends the reply (Qt 6.4).
    static void setIdleTimeout(std::chrono::milliseconds timeout);
};
