/*
 * Builders the engine's tests call to make their inputs: a document source picked by kind from
 * JSON records, JSON objects parsed from literal text, numbered content sections, and a file
 * written to disk whose path is handed back. They share no state and may be called in any order.
 */
#include "engine_fixtures.h"

#include <QFile>
#include <QJsonDocument>

namespace EngineFixtures {

DocumentSource source(const QString &kind, const QJsonObject &record, const QJsonObject &client)
{
    const std::optional<Client> theClient =
        client.isEmpty() ? std::nullopt : std::optional<Client>(Client::fromJson(client));
    // Any kind other than "pv" or "adresa", a misspelt one included, falls through to a contract.
    if (kind == u"pv")
        return {ProcesVerbal::fromJson(record), theClient};
    if (kind == u"adresa")
        return {Adresa::fromJson(record), theClient};
    return {Contract::fromJson(record), theClient};
}

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

ContentSections sections(std::initializer_list<std::pair<QString, QString>> titledTexts)
{
    ContentSections result;
    // Module ids count from 1 in list order, so three pairs get 1, 2 and 3.
    int id = 1;
    for (const auto &[title, text] : titledTexts)
        result.append(QJsonObject{
            {QStringLiteral("titlu"), title}, {QStringLiteral("continut"), text}, {QStringLiteral("modul_id"), id++}});
    return result;
}

QString savedFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace EngineFixtures
