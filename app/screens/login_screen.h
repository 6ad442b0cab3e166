#pragma once

#include "shell/ports.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Logs a user in, forces the change of a default password, and runs the two-step password
// recovery. The view shows the dialogs when the state asks for them and hands their values back.
class LoginScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email MEMBER m_email NOTIFY emailChanged)
    Q_PROPERTY(QString parola MEMBER m_parola NOTIFY parolaChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString eroare READ eroare NOTIFY eroareChanged)
    Q_PROPERTY(QString emailEroare READ emailEroare NOTIFY validationChanged)
    Q_PROPERTY(QString parolaEroare READ parolaEroare NOTIFY validationChanged)

public:
    explicit LoginScreenState(QObject *parent = nullptr) : LoginScreenState(Ports::current(), parent) {}
    LoginScreenState(Ports ports, QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString eroare() const { return m_eroare; }
    [[nodiscard]] QString emailEroare() const { return m_emailEroare; }
    [[nodiscard]] QString parolaEroare() const { return m_parolaEroare; }

    // Validates the form (only now, never while typing) and logs in.
    Q_INVOKABLE void _login();
    // The forced change dialog's button; answers whether the dialog closes.
    Q_INVOKABLE bool schimbaParola(const QString &parolaActuala, const QString &parolaNoua, const QString &confirmare);
    // The recovery dialog's "Trimite"; answers whether the dialog closes.
    Q_INVOKABLE bool trimiteRecuperare(const QString &email);
    // The reset dialog's "Resetează parola"; answers whether the dialog closes.
    Q_INVOKABLE bool reseteazaParola(const QString &email, const QString &cod, const QString &parolaNoua,
                                     const QString &confirmare);

Q_SIGNALS:
    void emailChanged();
    void parolaChanged();
    void loadingChanged();
    void eroareChanged();
    void validationChanged();
    // The view opens the forced change dialog, the current password filled in.
    void _arataDiagSchimbareParola(const QString &parolaActuala);
    // The view opens the reset dialog for this address.
    void _arataResetareParola(const QString &email);

private:
    void setLoading(bool loading);
    void setEroare(const QString &eroare);
    QCoro::Task<> autentifica(QString email, QString parola);
    QCoro::Task<> trimiteParolaNoua(QString actuala, QString noua);
    QCoro::Task<> recupereaza(QString adresa);
    QCoro::Task<> reseteaza(QString email, QString cod, QString noua);
    void _navigheazaDashboard();

    Ports m_ports;
    QString m_email;
    QString m_parola;
    bool m_loading = false;
    QString m_eroare;
    QString m_emailEroare;
    QString m_parolaEroare;
};
