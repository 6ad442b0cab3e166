#include "services/backend_address.h"

#include <QHostAddress>

namespace BackendAddress {

namespace {

bool isLoopback(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString refusal(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Adresa serverului nu este validă: %1").arg(url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return {};
    if (scheme == QStringLiteral("http") && isLoopback(url.host()))
        return {};
    return QStringLiteral("Adresa serverului trebuie să folosească https (http doar pentru serverul local): %1")
        .arg(url.toString());
}

Choice choose(const QStringList &arguments, const QString &environment, const QString &preference)
{
    QString text;
    const qsizetype flag = arguments.indexOf(QStringLiteral("--server"));
    if (flag >= 0 && flag + 1 < arguments.size())
        text = arguments.at(flag + 1);
    else if (!environment.trimmed().isEmpty())
        text = environment.trimmed();
    else if (!preference.trimmed().isEmpty())
        text = preference.trimmed();
    else
        text = QString::fromLatin1(localServer);

    const QUrl url(text, QUrl::StrictMode);
    return {url, refusal(url)};
}

} // namespace BackendAddress
