#pragma once

#include <QString>
#include <optional>

// The checks of a new password typed twice, shared by the change and reset dialogs. Values are
// compared as typed, never trimmed.
namespace PasswordRules {

enum class Verdict { Ignore, Refuse, Accept };

struct Outcome {
    Verdict verdict;
    QString message; // the red message when refused
};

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

// `required` is the other field that must be filled (current password or reset code).
[[nodiscard]] Outcome check(const QString &required, const QString &nouaParola, const QString &confirmare,
                            const Messages &messages);

} // namespace PasswordRules
