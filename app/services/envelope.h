#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The backend's answer: `success` (only true means success), `message`, `data`, and any other
// keys as they came.
class Envelope {
public:
    Envelope() = default;
    explicit Envelope(QJsonObject json) : m_json(std::move(json)) {}

    // An envelope the application builds itself for a failure.
    [[nodiscard]] static Envelope failure(const QString &message);

    [[nodiscard]] bool success() const { return m_json.value(QStringLiteral("success")) == QJsonValue(true); }
    [[nodiscard]] QString message() const { return m_json.value(QStringLiteral("message")).toString(); }
    [[nodiscard]] QJsonValue data() const { return m_json.value(QStringLiteral("data")); }
    [[nodiscard]] const QJsonObject &json() const { return m_json; }

private:
    QJsonObject m_json;
};
