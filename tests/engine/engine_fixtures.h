#pragma once

#include "document/document_source.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Small builders shared by the engine's tests.
namespace EngineFixtures {

// A document of the kind ("contract", "pv", "adresa") read from backend-shaped JSON; an empty
// client object means the document has no client.
DocumentSource source(const QString &kind, const QJsonObject &record, const QJsonObject &client = {});

// A JSON object from compact text, for readable test tables.
QJsonObject object(const char *json);

// Content sections with the given titles and texts.
ContentSections sections(std::initializer_list<std::pair<QString, QString>> titledTexts);

// Writes the bytes to the file and answers its path, for handing a written document to a reader.
QString savedFile(const QString &path, const QByteArray &bytes);

} // namespace EngineFixtures
