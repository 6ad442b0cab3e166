#include "screens/dashboard_screen.h"

#include "mechanisms/edit_cycle.h"
#include "models/app_error.h"
#include "screens/biblioteca_mea_screen.h"
#include "screens/documente_mele_screen.h"
#include "screens/password_rules.h"
#include "services/auth_service.h"

#include <QPointer>

using Screen = QPointer<DashboardScreenState>;

const QList<DashboardScreenState::NavItem> &DashboardScreenState::navItems()
{
    static const QList<NavItem> items{
        {QStringLiteral("Contracte"), QStringLiteral("document"), QStringLiteral("contracte")},
        {QStringLiteral("Procese verbale"), QStringLiteral("checklist"), QStringLiteral("procese-verbale")},
        {QStringLiteral("Adrese"), QStringLiteral("envelope"), QStringLiteral("adrese")},
        {QStringLiteral("Clienți"), QStringLiteral("people"), QStringLiteral("clienti")},
        {QStringLiteral("Categorii"), QStringLiteral("category"), QStringLiteral("categorii")},
        {QStringLiteral("Servicii"), QStringLiteral("wrench"), QStringLiteral("servicii")},
        {QStringLiteral("Module"), QStringLiteral("modules"), QStringLiteral("module")},
        {QStringLiteral("Module PV"), QStringLiteral("checklistRtl"), QStringLiteral("module-pv")},
        {QStringLiteral("Module adrese"), QStringLiteral("drafts"), QStringLiteral("module-adrese")},
        {QStringLiteral("Bibliotecă"), QStringLiteral("library"), QStringLiteral("biblioteca")},
        {QStringLiteral("Biblioteca mea"), QStringLiteral("specialFolder"), QStringLiteral("biblioteca-mea")},
        {QStringLiteral("Documentele mele"), QStringLiteral("folder"), QStringLiteral("documentele-mele")},
    };
    return items;
}

DashboardScreenState::DashboardScreenState(Ports ports, QObject *parent) : QObject(parent), m_ports(ports) {}

void DashboardScreenState::setSelectedIndex(int index)
{
    if (index == m_selectedIndex || index < 0 || index >= navItems().size())
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}

bool DashboardScreenState::selectKey(const QString &key)
{
    for (int i = 0; i < navItems().size(); ++i) {
        if (navItems()[i].key == key) {
            setSelectedIndex(i);
            return true;
        }
    }
    return false;
}

QVariantList DashboardScreenState::destinations() const
{
    QVariantList list;
    for (const NavItem &item : navItems())
        list.append(QVariantMap{{QStringLiteral("label"), item.label},
                                {QStringLiteral("icon"), item.icon},
                                {QStringLiteral("key"), item.key}});
    return list;
}

QString DashboardScreenState::denumire() const
{
    const auto abonat = AuthService::abonat();
    return abonat ? abonat->denumire : QString();
}

void DashboardScreenState::recoverEditCopies()
{
    EditCycle::recoverLeftCopies(m_ports, {&DocumenteMeleScreenState::editare(), &BibliotecaMeaScreenState::editare()});
}

void DashboardScreenState::_logout()
{
    [](Screen screen) -> QCoro::Task<> {
        co_await AuthService::logout();
        if (screen)
            screen->m_ports.navigator->replaceRoot(QString::fromUtf8("login"));
    }(Screen(this));
}

bool DashboardScreenState::schimbaParola(const QString &parolaActuala, const QString &parolaNoua,
                                         const QString &confirmare)
{
    if (!PasswordRules::admit(parolaActuala, parolaNoua, confirmare, PasswordRules::changeMessages, *m_ports.messenger))
        return false;
    [](Screen screen, QString actuala, QString noua) -> QCoro::Task<> {
        try {
            const Envelope answer = co_await AuthService::changePassword(actuala, noua);
            if (screen)
                screen->m_ports.messenger->show(
                    answer.message().isEmpty() ? QString::fromUtf8("Parola a fost schimbată") : answer.message(),
                    answer.success() ? MessageKind::Success : MessageKind::Error);
        } catch (const AppError &error) {
            if (screen)
                screen->m_ports.messenger->show(error.text(), MessageKind::Error);
        }
    }(Screen(this), parolaActuala, parolaNoua);
    return true;
}
