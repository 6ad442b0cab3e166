#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class AppError;

// An error as the user reads it: "Eroare: {eroare}".
[[nodiscard]] QString errorText(const QString &eroare);

// The backend's answer: `success` (only true means success), `message`, `data`, and any other
// keys as they came.
class Envelope {
public:
    Envelope() = default;
    explicit Envelope(QJsonObject json) : m_json(std::move(json)) {}

    // An envelope the application builds itself for a failure.
    [[nodiscard]] static Envelope failure(const QString &message);
    // A request that threw instead of answering, as the refusal "Eroare: {eroare}".
    [[nodiscard]] static Envelope transportFailure(const AppError &error);

    // Reads an HTTP answer of the backend. Never throws: an answer that is not a JSON object
    // becomes a failure with a message the user can read (for a page that is not JSON, with
    // `_raw_status` and an extract of its text).
    [[nodiscard]] static Envelope fromResponse(int status, const QByteArray &contentType, const QByteArray &body);
    // The text of an error page: tags and runs of white space taken out, at most 120 characters.
    [[nodiscard]] static QString shortExtract(const QString &body);

    [[nodiscard]] bool success() const { return m_json.value(QStringLiteral("success")) == QJsonValue(true); }
    [[nodiscard]] QString message() const { return m_json.value(QStringLiteral("message")).toString(); }
    // The message, or `fallback` when the backend gave none.
    [[nodiscard]] QString messageOr(const QString &fallback) const
    {
        const QString text = message();
        return text.isEmpty() ? fallback : text;
    }
    // What a refusal shows: the message, or "Eroare".
    [[nodiscard]] QString errorMessage() const { return messageOr(QStringLiteral("Eroare")); }
    [[nodiscard]] QJsonValue data() const { return m_json.value(QStringLiteral("data")); }
    [[nodiscard]] const QJsonObject &json() const { return m_json; }

private:
    QJsonObject m_json;
};
