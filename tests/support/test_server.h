#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A real scrivela-server on a free loopback port with a temporary data folder, for as long as
// the object lives.
class TestServer {
public:
    TestServer();
    ~TestServer();

    [[nodiscard]] bool isRunning() const { return m_url.isValid(); }
    [[nodiscard]] QUrl baseUrl() const { return m_url; }
    [[nodiscard]] QString dataDir() const { return m_data.path(); }
    // Why the server could not be started, for the test's failure message.
    [[nodiscard]] QString error() const { return m_error; }

    // Runs `scrivela-server create-account` on this data folder and answers the generated
    // password (empty on failure).
    QString createAccount(const QString &email, bool superadmin = false);

    struct Login {
        QString email;
        QString password;
    };
    // Runs `scrivela-server seed-demo` on this data folder: the demo subscriber with its sample
    // data. Empty texts on failure.
    Login seedDemo();
    // Runs `scrivela-server daily` on this data folder as of `day` (yyyy-MM-dd): the month's
    // copies of contracts and the expiry reminders. False when it failed.
    bool runDaily(const QString &day);
    // The newest message in the outbox, empty when there is none.
    [[nodiscard]] QString lastOutboxMessage() const;

    [[nodiscard]] static QString binary();

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QUrl m_url;
    QString m_error;
};
