#include "services/envelope.h"

#include "models/app_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <optional>

namespace {

Envelope networkError(const QString &error)
{
    return Envelope::failure(QStringLiteral("Eroare rețea: %1").arg(error));
}

// Bodies are read as UTF-8, the backend's charset; bytes that are not UTF-8 cannot be text.
std::optional<QString> decodeText(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString errorText(const QString &eroare)
{
    return QStringLiteral("Eroare: %1").arg(eroare);
}

Envelope Envelope::transportFailure(const AppError &error)
{
    return failure(errorText(error.text()));
}

Envelope Envelope::failure(const QString &message)
{
    return Envelope(QJsonObject{
        {QStringLiteral("success"), false},
        {QStringLiteral("message"), message},
        {QStringLiteral("data"), QJsonValue::Null},
    });
}

Envelope Envelope::fromResponse(int status, const QByteArray &contentType, const QByteArray &body)
{
    const bool declaredJson = contentType.contains("application/json");
    const QByteArray start = body.left(64).trimmed();
    const bool looksJson = start.startsWith('{') || start.startsWith('[');
    if (!declaredJson && !looksJson) {
        const std::optional<QString> text = decodeText(body);
        if (!text)
            return networkError(QStringLiteral("răspunsul nu este text UTF-8"));
        const QString shortened = text->size() > 200 ? text->left(200) + QStringLiteral("...") : *text;
        QJsonObject envelope = failure(QStringLiteral("Server %1: %2").arg(status).arg(shortExtract(shortened))).json();
        envelope.insert(QStringLiteral("_raw_status"), status);
        return Envelope(envelope);
    }

    // A body that opens as an object or a list is read as it came: large lists are never
    // copied. Anything else is wrapped in a list so that a lone number or text decodes too and
    // is refused as "not an object" rather than as a syntax error.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(looksJson ? body : "[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        // The reader checks the UTF-8 of every text it reads; a body that is not UTF-8 at all
        // says so rather than where its syntax broke.
        if (error.error == QJsonParseError::IllegalUTF8String || !decodeText(body))
            return networkError(QStringLiteral("răspunsul nu este text UTF-8"));
        return failure(QStringLiteral("Răspuns JSON invalid: %1").arg(error.errorString()));
    }
    const QJsonValue value = looksJson
                                 ? (document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()))
                                 : document.array().at(0);
    if (!value.isObject() || (!looksJson && document.array().size() != 1))
        return failure(QStringLiteral("Răspuns JSON invalid: răspunsul nu este un obiect JSON"));
    return Envelope(value.toObject());
}

QString Envelope::shortExtract(const QString &body)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString text = body;
    text.replace(tag, QStringLiteral(" "));
    text.replace(whitespace, QStringLiteral(" "));
    text = text.trimmed();
    return text.size() > 120 ? text.left(120) + QStringLiteral("...") : text;
}
