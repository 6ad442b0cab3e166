#include "screens/login_screen.h"

#include "models/app_error.h"
#include "screens/password_rules.h"
#include "services/auth_service.h"

#include <QPointer>

namespace {

// Every flow checks after each await that the screen is still shown before it touches it.
using Screen = QPointer<LoginScreenState>;

} // namespace

LoginScreenState::LoginScreenState(Ports ports, QObject *parent) : QObject(parent), m_ports(ports) {}

void LoginScreenState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void LoginScreenState::setEroare(const QString &eroare)
{
    if (m_eroare == eroare)
        return;
    m_eroare = eroare;
    Q_EMIT eroareChanged();
}

void LoginScreenState::_navigheazaDashboard()
{
    m_ports.navigator->replaceRoot(QStringLiteral("dashboard"));
}

void LoginScreenState::_login()
{
    if (m_loading)
        return;
    m_emailEroare = m_email.isEmpty() ? QStringLiteral("Introduceți emailul") : QString();
    m_parolaEroare = m_parola.isEmpty() ? QStringLiteral("Introduceți parola") : QString();
    Q_EMIT validationChanged();
    if (!m_emailEroare.isEmpty() || !m_parolaEroare.isEmpty())
        return;

    setLoading(true);
    setEroare({});
    [](Screen screen, QString email, QString parola) -> QCoro::Task<> {
        try {
            const Envelope answer = co_await AuthService::login(email.trimmed(), parola);
            if (!screen)
                co_return;
            if (!answer.success()) {
                const QString message = answer.message();
                screen->setEroare(message.isEmpty() ? QString::fromUtf8("Eroare la autentificare") : message);
            } else if (AuthService::parolaDefault()) {
                Q_EMIT screen->_arataDiagSchimbareParola(parola);
            } else {
                screen->_navigheazaDashboard();
            }
            if (const auto notice = AuthService::takeStorageNotice())
                screen->m_ports.messenger->show(*notice, MessageKind::Warning, 6000);
        } catch (const AppError &error) {
            if (screen)
                screen->setEroare(QString::fromUtf8("Eroare de conexiune: %1").arg(error.text()));
        }
        if (screen)
            screen->setLoading(false);
    }(Screen(this), m_email, m_parola);
}

bool LoginScreenState::schimbaParola(const QString &parolaActuala, const QString &parolaNoua, const QString &confirmare)
{
    if (!PasswordRules::admit(parolaActuala, parolaNoua, confirmare, PasswordRules::changeMessages, *m_ports.messenger))
        return false;
    [](Screen screen, QString actuala, QString noua) -> QCoro::Task<> {
        try {
            const Envelope answer = co_await AuthService::changePassword(actuala, noua);
            if (!screen)
                co_return;
            if (answer.success())
                screen->_navigheazaDashboard();
            else
                screen->m_ports.messenger->show(
                    answer.message().isEmpty() ? QString::fromUtf8("Eroare") : answer.message(), MessageKind::Error);
        } catch (const AppError &error) {
            if (screen)
                screen->m_ports.messenger->show(error.text(), MessageKind::Error);
        }
    }(Screen(this), parolaActuala, parolaNoua);
    return true;
}

bool LoginScreenState::trimiteRecuperare(const QString &email)
{
    const QString adresa = email.trimmed();
    if (adresa.isEmpty())
        return false;
    [](Screen screen, QString adresa) -> QCoro::Task<> {
        try {
            const Envelope answer = co_await AuthService::recoverPassword(adresa);
            if (!screen)
                co_return;
            // The answer is shown in green and the reset dialog opens whatever the outcome:
            // the backend does not reveal whether the address has an account.
            screen->m_ports.messenger->show(answer.message().isEmpty() ? QString::fromUtf8("Verificați email-ul")
                                                                       : answer.message(),
                                            MessageKind::Success);
            Q_EMIT screen->_arataResetareParola(adresa);
        } catch (const AppError &error) {
            if (screen)
                screen->m_ports.messenger->show(error.text(), MessageKind::Error);
        }
    }(Screen(this), adresa);
    return true;
}

bool LoginScreenState::reseteazaParola(const QString &email, const QString &cod, const QString &parolaNoua,
                                       const QString &confirmare)
{
    const QString codCurat = cod.trimmed();
    if (!PasswordRules::admit(codCurat, parolaNoua, confirmare, PasswordRules::resetMessages, *m_ports.messenger))
        return false;
    [](Screen screen, QString email, QString cod, QString noua) -> QCoro::Task<> {
        try {
            const Envelope answer = co_await AuthService::resetPassword(email, cod, noua);
            if (screen)
                screen->m_ports.messenger->show(answer.message().isEmpty() ? QString::fromUtf8("Parola a fost resetată")
                                                                           : answer.message(),
                                                MessageKind::Success);
        } catch (const AppError &error) {
            if (screen)
                screen->m_ports.messenger->show(error.text(), MessageKind::Error);
        }
    }(Screen(this), email, codCurat, parolaNoua);
    return true;
}
