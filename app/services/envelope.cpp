#include "services/envelope.h"

Envelope Envelope::failure(const QString &message)
{
    return Envelope(QJsonObject{
        {QStringLiteral("success"), false},
        {QStringLiteral("message"), message},
        {QStringLiteral("data"), QJsonValue::Null},
    });
}
