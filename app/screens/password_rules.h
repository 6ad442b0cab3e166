#pragma once

#include "shell/ports.h"

#include <QString>

// The checks of a new password typed twice, shared by the change and reset dialogs. Values are
// compared as typed, never trimmed.
namespace PasswordRules {

struct Messages {
    QString mismatch;
    QString tooShort;
};

// The change dialogs say "Parolele noi nu coincid"; the reset dialog "Parolele nu coincid".
inline const Messages changeMessages{QStringLiteral("Parolele noi nu coincid"),
                                     QStringLiteral("Parola nouă trebuie să aibă minim 4 caractere")};
inline const Messages resetMessages{QStringLiteral("Parolele nu coincid"),
                                    QStringLiteral("Parola trebuie să aibă minim 4 caractere")};

inline constexpr int minimumLength = 4;

// Answers whether the request may be sent. Nothing happens while `required` (the current
// password or the reset code) or the new password is empty; a mismatch or a short password is
// shown in red and refused.
[[nodiscard]] bool admit(const QString &required, const QString &nouaParola, const QString &confirmare,
                         const Messages &messages, Messenger &messenger);

} // namespace PasswordRules
