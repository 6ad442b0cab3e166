/*
 * Listens on a free loopback port and gives each connection its own byte buffer. Incoming bytes
 * are collected until the header block and the body announced by Content-Length are complete. The
 * request is then parsed, recorded in m_requests and answered by serve() with the next queued
 * Answer. serve() ends the connection afterwards, so each connection carries one request.
 */
#include "recording_peer.h"

#include <QTcpSocket>

RecordingPeer::RecordingPeer(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system choose; baseUrl() reads the port actually bound.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The buffer is shared by both lambdas and freed when the socket disconnects.
            auto *buffer = new QByteArray();
            connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                Request request;
                // Splitting on '\n' and trimming drops the '\r' of each line.
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                // No Content-Length means no body. With the header block ending at 100 and a
                // length of 5, 109 bytes must have arrived.
                const qsizetype length = request.headers.value("content-length", "0").toLongLong();
                if (buffer->size() < headerEnd + 4 + length)
                    return;
                request.body = buffer->mid(headerEnd + 4, length);
                buffer->remove(0, headerEnd + 4 + length);
                m_requests.append(request);
                serve(socket);
            });
        }
    });
}

QUrl RecordingPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void RecordingPeer::enqueue(Answer answer)
{
    m_answers.append(std::move(answer));
}

void RecordingPeer::serve(QTcpSocket *socket)
{
    // With nothing queued, the default Answer is sent: 200 with a JSON success body.
    const Answer answer = m_answers.isEmpty() ? Answer{} : m_answers.takeFirst();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    // Content-Length still announces the full body, but fewer bytes are sent and then the
    // connection closes, so the client sees it drop mid-body. A value of 0 sends the headers only.
    if (answer.dropAfterBodyBytes >= 0) {
        socket->write(head + "\r\n" + answer.body.left(answer.dropAfterBodyBytes));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + "Connection: close\r\n\r\n" + answer.body);
    socket->disconnectFromHost();
}
