#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where the backend lives: `--server URL` (or `--server=URL`), else SCRIVELA_SERVER, else the preference
// "server/baseUrl", else the local server. Plain http is accepted for loopback hosts only, so
// that a session token never crosses a network in clear.
namespace BackendAddress {

inline constexpr auto localServer = "http://127.0.0.1:8787";

struct Choice {
    QUrl url;
    QString error; // empty when the address may be used
};

[[nodiscard]] Choice choose(const QStringList &arguments, const QString &environment, const QString &preference);
// Empty when the address may be used; otherwise why not.
[[nodiscard]] QString refusal(const QUrl &url);

} // namespace BackendAddress
