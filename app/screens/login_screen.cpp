/*
 * Drives the login form and its password dialogs. Each Q_INVOKABLE entry validates synchronously,
 * starts a coroutine without awaiting it, and returns at once. The coroutine awaits AuthService
 * and reports through the error property, the messenger, or a signal the view answers by opening a
 * dialog. Every coroutine holds a QPointer to the state and stops touching it after an await once
 * the state is destroyed. Only the login flow is guarded against a second press, by the loading
 * flag.
 */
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
    // Emits only on a real change, so setting the same value again does not re-notify the QML
    // bindings.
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
    // A press while a login is in flight is ignored; only autentifica clears the flag, once it
    // ends.
    if (m_loading)
        return;
    // Both fields are checked before returning, so both errors show together. Emptiness is tested
    // on the raw text: an email of only spaces passes here and is trimmed only when sent.
    m_emailEroare = m_email.isEmpty() ? QStringLiteral("Introduceți emailul") : QString();
    m_parolaEroare = m_parola.isEmpty() ? QStringLiteral("Introduceți parola") : QString();
    Q_EMIT validationChanged();
    if (!m_emailEroare.isEmpty() || !m_parolaEroare.isEmpty())
        return;

    setLoading(true);
    setEroare({});
    // The task is not awaited; the flow carries on by itself and reports through the properties.
    autentifica(m_email, m_parola);
}

QCoro::Task<> LoginScreenState::autentifica(QString email, QString parola)
{
    Screen guard(this);
    try {
        // The email is sent trimmed, the password exactly as typed.
        const Envelope answer = co_await AuthService::login(email.trimmed(), parola);
        if (!guard)
            co_return;
        // A refusal shows the server's message or a fallback. A default password asks the view for
        // the forced change dialog, prefilled with the typed password. Otherwise the dashboard
        // replaces every page.
        if (!answer.success())
            setEroare(answer.messageOr(QString::fromUtf8("Eroare la autentificare")));
        else if (AuthService::parolaDefault())
            Q_EMIT _arataDiagSchimbareParola(parola);
        else
            _navigheazaDashboard();
        // The notice is taken and shown for 6 seconds whatever the outcome, unless an exception
        // skipped this line.
        if (const auto notice = AuthService::takeStorageNotice())
            m_ports.messenger->show(*notice, MessageKind::Warning, 6000);
    } catch (const AppError &error) {
        if (guard)
            setEroare(QString::fromUtf8("Eroare de conexiune: %1").arg(error.text()));
    }
    // Reached on success, refusal and caught error alike, so the button becomes usable again on
    // every path where the state survives.
    if (guard)
        setLoading(false);
}

bool LoginScreenState::schimbaParola(const QString &parolaActuala, const QString &parolaNoua, const QString &confirmare)
{
    // Returning false keeps the dialog open; PasswordRules has already shown any refusal.
    if (!PasswordRules::admit(parolaActuala, parolaNoua, confirmare, PasswordRules::changeMessages, *m_ports.messenger))
        return false;
    trimiteParolaNoua(parolaActuala, parolaNoua);
    return true;
}

QCoro::Task<> LoginScreenState::trimiteParolaNoua(QString actuala, QString noua)
{
    Screen guard(this);
    try {
        const Envelope answer = co_await AuthService::changePassword(actuala, noua);
        if (!guard)
            co_return;
        // Only success leaves the login screen; a refusal shows the server's error and keeps the
        // user here.
        if (answer.success())
            _navigheazaDashboard();
        else
            m_ports.messenger->show(answer.errorMessage(), MessageKind::Error);
    } catch (const AppError &error) {
        if (guard)
            m_ports.messenger->show(error.text(), MessageKind::Error);
    }
}

bool LoginScreenState::trimiteRecuperare(const QString &email)
{
    const QString adresa = email.trimmed();
    // A blank address keeps the dialog open and sends nothing.
    if (adresa.isEmpty())
        return false;
    recupereaza(adresa);
    return true;
}

QCoro::Task<> LoginScreenState::recupereaza(QString adresa)
{
    Screen guard(this);
    try {
        const Envelope answer = co_await AuthService::recoverPassword(adresa);
        if (!guard)
            co_return;
        // The answer is shown in green and the reset dialog opens whatever the outcome:
        // the backend does not reveal whether the address has an account.
        m_ports.messenger->show(answer.messageOr(QString::fromUtf8("Verificați email-ul")), MessageKind::Success);
        Q_EMIT _arataResetareParola(adresa);
    } catch (const AppError &error) {
        if (guard)
            m_ports.messenger->show(error.text(), MessageKind::Error);
    }
}

bool LoginScreenState::reseteazaParola(const QString &email, const QString &cod, const QString &parolaNoua,
                                       const QString &confirmare)
{
    // The code is trimmed before both the check and the request; the passwords are not.
    const QString codCurat = cod.trimmed();
    if (!PasswordRules::admit(codCurat, parolaNoua, confirmare, PasswordRules::resetMessages, *m_ports.messenger))
        return false;
    reseteaza(email, codCurat, parolaNoua);
    return true;
}

QCoro::Task<> LoginScreenState::reseteaza(QString email, QString cod, QString noua)
{
    Screen guard(this);
    try {
        const Envelope answer = co_await AuthService::resetPassword(email, cod, noua);
        // No navigation follows: any answer that arrives without an exception is shown in green,
        // with its message or a fallback.
        if (guard)
            m_ports.messenger->show(answer.messageOr(QString::fromUtf8("Parola a fost resetată")),
                                    MessageKind::Success);
    } catch (const AppError &error) {
        if (guard)
            m_ports.messenger->show(error.text(), MessageKind::Error);
    }
}
