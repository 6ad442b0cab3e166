#pragma once

#include <QString>
#include <stdexcept>

// An error whose text is shown to the user, for example as {eroare} in "Eroare: {eroare}".
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    [[nodiscard]] QString text() const { return m_text; }

private:
    QString m_text;
};
