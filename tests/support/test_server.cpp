/*
 * Starts scrivela-server as a child process with a temporary data folder and loopback port 0, then
 * reads its standard output until a "listening on" line gives the base URL. On failure m_url stays
 * invalid and m_error says why, which isRunning and error report. The helper commands
 * (create-account, seed-demo, daily) run the same binary as separate short-lived processes against
 * the same data folder, so a test can call them while the server runs. The destructor stops the
 * server with a terminate request first and a kill only if that does not end it, and the outbox is
 * read straight from the data folder.
 */
#include "test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

QString TestServer::binary()
{
    // When the variable is unset the program name is empty, the start in the constructor fails and
    // m_error records it.
    return qEnvironmentVariable("SCRIVELA_SERVER_BIN");
}

TestServer::TestServer()
{
    m_process.setProgram(binary());
    // Port 0 lets the server pick a free port, so the real address is only known once the server
    // prints it.
    m_process.setArguments({QStringLiteral("serve"), QStringLiteral("--data"), m_data.path(),
                            QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes takes its server with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(binary(), m_process.errorString());
        return;
    }
    static const QRegularExpression ready(QStringLiteral("listening on (https?://\\S+)"));
    QByteArray output;
    QDeadlineTimer deadline(15000);
    // Output arrives in pieces, so it is accumulated and the whole text is matched again on each
    // round; the loop also ends if the process exits before printing the line.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_url = QUrl(match.captured(1));
            return;
        }
    }
    // Reached on timeout or early exit; both output streams go into the message so the failing
    // test shows what the server said.
    m_error = QStringLiteral("scrivela-server did not report its port: %1 %2")
                  .arg(QString::fromUtf8(output), QString::fromUtf8(m_process.readAllStandardError()));
}

TestServer::~TestServer()
{
    if (m_process.state() == QProcess::Running) {
        // terminate asks the server to stop (SIGTERM on Unix); kill follows only if it has not
        // finished within five seconds.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString TestServer::createAccount(const QString &email, bool superadmin)
{
    QProcess process;
    QStringList arguments{QStringLiteral("create-account"), QStringLiteral("--data"), m_data.path(),
                          QStringLiteral("--email"), email};
    if (superadmin)
        arguments << QStringLiteral("--superadmin");
    process.start(binary(), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // The password is the last line of the trimmed output; e.g. output "created\nabc123\n" is
    // trimmed and split into two lines, and "abc123" is returned.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u'\n');
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

TestServer::Login TestServer::seedDemo()
{
    QProcess process;
    process.start(binary(), {QStringLiteral("seed-demo"), QStringLiteral("--data"), m_data.path()});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    Login login;
    // Lines are matched by prefix, and the slice lengths 7 and 8 are the prefix lengths; if a
    // prefix appears twice, the later line wins.
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("email: ")))
            login.email = line.mid(7).trimmed();
        else if (line.startsWith(QStringLiteral("parola: ")))
            login.password = line.mid(8).trimmed();
    }
    return login;
}

bool TestServer::runDaily(const QString &day)
{
    QProcess process;
    process.start(binary(),
                  {QStringLiteral("daily"), QStringLiteral("--data"), m_data.path(), QStringLiteral("--date"), day});
    // A crash gives CrashExit, which an exit code check alone would not reveal.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString TestServer::lastOutboxMessage() const
{
    const QDir outbox(m_data.filePath(QStringLiteral("outbox")));
    // QDir::Time sorts by modification time with the newest first, which is why the first name is
    // taken.
    const QStringList names = outbox.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Time);
    if (names.isEmpty())
        return {};
    QFile file(outbox.filePath(names.constFirst())); // newest first
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
