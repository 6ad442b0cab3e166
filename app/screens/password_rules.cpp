#include "screens/password_rules.h"

namespace PasswordRules {

Outcome check(const QString &required, const QString &nouaParola, const QString &confirmare, const Messages &messages)
{
    if (required.isEmpty() || nouaParola.isEmpty())
        return {Verdict::Ignore, {}};
    if (nouaParola != confirmare)
        return {Verdict::Refuse, messages.mismatch};
    if (nouaParola.size() < minimumLength)
        return {Verdict::Refuse, messages.tooShort};
    return {Verdict::Accept, {}};
}

} // namespace PasswordRules
