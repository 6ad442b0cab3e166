#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

// A scripted HTTP peer on loopback: answers each request with the next queued answer and
// records what it received. Used where the exact shape of a request is the point.
class RecordingPeer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray target;                    // path and query, as sent
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        [[nodiscard]] QUrl url() const { return QUrl(QString::fromLatin1(target)); }
    };

    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body = R"({"success":true,"data":null})";
        // Closes the connection after sending this many bytes of the body (-1: never).
        qsizetype dropAfterBodyBytes = -1;
    };

    explicit RecordingPeer(QObject *parent = nullptr);

    // The base address to give the application, e.g. "http://127.0.0.1:PORT".
    [[nodiscard]] QUrl baseUrl() const;
    void enqueue(Answer answer);
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QList<Answer> m_answers;
    QList<Request> m_requests;
};
