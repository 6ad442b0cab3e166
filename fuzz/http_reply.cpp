// The app's transport on whatever a server sends back: the input is written as the whole raw
// HTTP answer (status line, headers, body) to HttpClient::send over loopback, and the body it
// hands over is read as the backend's envelope. The transport either answers or throws AppError
// (a dropped, cut or broken answer); what it answers is no more than was sent, a body shorter
// than its declared length never passes for a whole answer, and only the backend's own word
// makes a success.
#include "await.h"
#include "fuzz_check.h"

#include "models/app_error.h"
#include "services/envelope.h"
#include "services/http_client.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Answers every connection with `answer` once the request's head has arrived, then closes it.
class RawServer {
public:
    RawServer()
    {
        FUZZ_CHECK(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                    m_received[socket] += socket->readAll();
                    if (!m_received[socket].contains("\r\n\r\n"))
                        return;
                    m_received.remove(socket);
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    [[nodiscard]] QUrl url() const
    {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1/scrivela/api/clienti.php?action=list").arg(m_server.serverPort()));
    }

    QByteArray answer;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_received;
};

// What a plain head (no transfer or content encoding, nothing the transport rewrites, every field
// name a token) declares: whether it is plain, and its one Content-Length. Qt stops reading a head
// at a field name that is not a token and reads the body to the connection's end: the declared
// length then never reaches the transport, which can only hold to what Qt read.
struct PlainHead {
    bool plain = false;
    std::optional<qint64> length;
};

bool isTokenCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

PlainHead readHead(const QByteArray &raw)
{
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return {};
    PlainHead head{.plain = true};
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            return {};
        const QByteArray name = lines[i].left(colon).toLower();
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenCharacter))
            return {};
        if (name == "transfer-encoding" || name == "content-encoding" || (name == "content-length" && head.length))
            return {};
        if (name == "content-length") {
            bool number = false;
            head.length = lines[i].mid(colon + 1).trimmed().toLongLong(&number);
            if (!number || *head.length < 0)
                return {};
        }
    }
    return head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_http_reply";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static RawServer server;
    // An answer cut in the middle of a chunk ends only by the idle time-out: a short one.
    HttpClient::setIdleTimeout(std::chrono::milliseconds(500));

    server.answer = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<HttpResponse> response;
    try {
        response = await(HttpClient::send(HttpClient::Method::Get, server.url(), {}));
    } catch (const AppError &) {
        return 0; // refused as no answer: what the user sees is the transport's own message
    }

    if (const PlainHead head = readHead(server.answer); head.plain) {
        FUZZ_CHECK(server.answer.endsWith(response->body) || server.answer.contains(response->body));
        if (head.length && response->status >= 200 && response->status != 204 && response->status != 304)
            FUZZ_CHECK(response->body.size() >= *head.length);
    }

    const Envelope envelope = Envelope::fromResponse(response->status, response->contentType, response->body);
    if (envelope.success())
        FUZZ_CHECK(response->body.contains("true"));
    if (envelope.json().contains(QStringLiteral("_raw_status")))
        FUZZ_CHECK(!envelope.success());
    return 0;
}
