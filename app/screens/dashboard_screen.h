#pragma once

#include "models/contract.h"
#include "shell/ports.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The logged-in user's main page: twelve destinations, the subscriber's name, the password
// change and the logout.
class DashboardScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QVariantList destinations READ destinations CONSTANT)
    Q_PROPERTY(QString denumire READ denumire CONSTANT)
    Q_PROPERTY(int contracteExpiraCurand READ contracteExpiraCurand NOTIFY contracteExpiraCurandChanged)

public:
    // One destination (`_NavItem`): its label, its icon's name and the page key of its screen.
    struct NavItem {
        QString label;
        QString icon;
        QString key;
    };
    static const QList<NavItem> &navItems();

    explicit DashboardScreenState(QObject *parent = nullptr) : DashboardScreenState(Ports::current(), parent) {}
    DashboardScreenState(Ports ports, QObject *parent = nullptr);

    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    [[nodiscard]] QVariantList destinations() const;
    // The subscriber's name, empty without a current subscriber.
    [[nodiscard]] QString denumire() const;

    Q_INVOKABLE void _logout();
    // The password dialog's "Salvează"; answers whether the dialog closes.
    Q_INVOKABLE bool schimbaParola(const QString &parolaActuala, const QString &parolaNoua, const QString &confirmare);
    // Selects a destination by its page key ("clienti", "module-pv", ...); false when unknown.
    Q_INVOKABLE bool selectKey(const QString &key);
    // The contracts' summary on the "Contracte" destination: how many active contracts expire
    // within 30 days. The first load after the page opens also says, once per account, how many
    // contracts the server regenerated for the current month since it last said so.
    Q_INVOKABLE void _incarcaContracte();
    [[nodiscard]] int contracteExpiraCurand() const { return m_contracteExpiraCurand; }
    // The preference that remembers the newest copy announced to this account.
    [[nodiscard]] static QString cheieRegenerariAnuntate(int abonatId);
    // Offers the copies edited in the word processor that an earlier run left with changes the
    // server never received.
    Q_INVOKABLE void recoverEditCopies();

Q_SIGNALS:
    void selectedIndexChanged();
    void contracteExpiraCurandChanged();

private:
    QCoro::Task<> incarcaContracte(int incarcare);
    QCoro::Task<> logout();
    QCoro::Task<> trimiteParolaNoua(QString actuala, QString noua);
    void anuntaRegenerari(const QList<Contract> &contracte);

    Ports m_ports;
    int m_selectedIndex = 0;
    int m_contracteExpiraCurand = 0;
    // Only the newest load sets the count; the first one to arrive makes the announcement.
    int m_incarcare = 0;
    bool m_anuntat = false;
};
