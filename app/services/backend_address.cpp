/*
 * Picks the backend address from its sources and checks it. choose takes the command-line option
 * if one is present. Otherwise it takes the first non-blank of the environment and preference
 * texts, and otherwise the built-in local server. It parses that text strictly and returns it with
 * refusal's verdict, so a bad address is reported rather than replaced.
 */
#include "services/backend_address.h"

#include <QHostAddress>
#include <optional>

namespace BackendAddress {

namespace {

bool isLoopback(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The value of `--server URL` or `--server=URL`; the last one given counts, as with any option
// the command-line parser reads.
std::optional<QString> serverOption(const QStringList &arguments)
{
    const QString flag = QStringLiteral("--server");
    const QString withValue = flag + u'=';
    std::optional<QString> value;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A trailing "--server" with no value is ignored; ++i skips the value so it isn't read
        // again as an argument.
        if (argument == flag && i + 1 < arguments.size())
            value = arguments.at(++i);
        else if (argument.startsWith(withValue))
            value = argument.mid(withValue.size());
    }
    return value;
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
    // The option wins even when blank: "--server=" gives an empty text, whose URL refusal rejects.
    if (const std::optional<QString> option = serverOption(arguments))
        text = *option;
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
