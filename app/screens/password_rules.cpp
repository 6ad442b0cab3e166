/*
 * Applies the new-password checks shared by the dialogs, showing at most one refusal.
 */
#include "screens/password_rules.h"

namespace PasswordRules {

bool admit(const QString &required, const QString &nouaParola, const QString &confirmare, const Messages &messages,
           Messenger &messenger)
{
    // Empty input is refused silently. A mismatch wins over shortness: "ab" confirmed as "ac"
    // reports only the mismatch.
    if (required.isEmpty() || nouaParola.isEmpty())
        return false;
    QString refusal;
    if (nouaParola != confirmare)
        refusal = messages.mismatch;
    else if (nouaParola.size() < minimumLength)
        refusal = messages.tooShort;
    if (!refusal.isEmpty()) {
        messenger.show(refusal, MessageKind::Error);
        return false;
    }
    return true;
}

} // namespace PasswordRules
