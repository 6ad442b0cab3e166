/*
 * Backs the main page: the fixed list of twelve destinations and which one is selected, the
 * subscriber's name, the count of contracts expiring soon, a one-time notice of contracts
 * regenerated this month, recovery of word-processor copies, logout and the password change. Each
 * asynchronous task holds a QPointer to the screen and checks it after its await, so a screen
 * destroyed meanwhile is not touched. Contract loads are numbered, so only the newest one updates
 * the count. The first one to arrive, stale or not, makes the notice.
 */
#include "screens/dashboard_screen.h"

#include "mechanisms/edit_cycle.h"
#include "models/app_error.h"
#include "screens/biblioteca_mea_screen.h"
#include "screens/documente_mele_screen.h"
#include "screens/password_rules.h"
#include "screens/register_rules.h"
#include "services/auth_service.h"
#include "services/contracte_service.h"
#include "services/session_stores.h"

#include <QPointer>

using Screen = QPointer<DashboardScreenState>;

namespace {

// The month a copy covers, as the copy rules read it.
std::optional<DuplicateRules::Month> perioada(const Contract &c)
{
    // The contract's start date and its regeneration month and year go to the copy rules, which
    // decide the covered month. The result is compared with the current month when the notice is
    // counted.
    return DuplicateRules::periodOf(
        {.start = c.dataInceput.toStdString(), .periodMonth = c.lunaRegenerare, .periodYear = c.anRegenerare});
}

} // namespace

const QList<DashboardScreenState::NavItem> &DashboardScreenState::navItems()
{
    // This list is built once. Its order fixes each destination's index, which selectedIndex and
    // selectKey rely on.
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
    // The current index and out-of-range ones are ignored, so the signal fires only on a real
    // change.
    if (index == m_selectedIndex || index < 0 || index >= navItems().size())
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}

bool DashboardScreenState::selectKey(const QString &key)
{
    // The first item with the key is selected. When none matches, the selection stays as it was.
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

QString DashboardScreenState::cheieRegenerariAnuntate(int abonatId)
{
    return QStringLiteral("regenerari_anuntate/%1").arg(abonatId);
}

void DashboardScreenState::_incarcaContracte()
{
    // Each call gets a higher number, so an older load that finishes later cannot overwrite the
    // newer count.
    incarcaContracte(++m_incarcare);
}

QCoro::Task<> DashboardScreenState::incarcaContracte(int incarcare)
{
    Screen guard(this);
    QList<Contract> contracte;
    try {
        contracte = co_await ContracteService::getContracte();
    } catch (const AppError &) {
        // The register says what went wrong when it is opened; the summary stays as it was.
        co_return;
    }
    // The screen may have been destroyed during the fetch. Nothing of it is touched then.
    if (!guard)
        co_return;
    if (incarcare == m_incarcare) {
        const QDateTime now = m_ports.now();
        // A contract counts when the register rules give it a number of remaining days at this
        // moment.
        const auto numar = std::count_if(contracte.cbegin(), contracte.cend(), [&now](const Contract &c) {
            return RegisterRules::zileRamase(c, now).has_value();
        });
        if (numar != m_contracteExpiraCurand) {
            m_contracteExpiraCurand = int(numar);
            Q_EMIT contracteExpiraCurandChanged();
        }
    }
    // The notice is tried only once per screen, even if that first try finds nothing to announce
    // or no subscriber.
    if (!m_anuntat) {
        m_anuntat = true;
        anuntaRegenerari(contracte);
    }
}

void DashboardScreenState::anuntaRegenerari(const QList<Contract> &contracte)
{
    const std::optional<Abonat> abonat = AuthService::abonat();
    if (!abonat)
        return;
    PreferenceStore &preferinte = AuthService::preferences();
    const QString cheie = cheieRegenerariAnuntate(abonat->id);
    // Copies get ever larger ids, so the newest one announced marks what the user has heard of.
    const int anuntat = preferinte.read(cheie).value_or(QString()).toInt();
    const QDate azi = m_ports.today();
    const DuplicateRules::Month luna{azi.year(), azi.month()};
    int noi = 0;
    int celMaiNou = anuntat;
    for (const Contract &c : contracte) {
        // A contract counts only when it was regenerated from another, has an id above the stored
        // one and covers today's month. Example: with 40 stored in March, copies 38, 41 and 45 for
        // March and 47 for February give two new copies, and 45 as the newest.
        if (!c.regeneratDinId || !c.id || *c.id <= anuntat || perioada(c) != luna)
            continue;
        ++noi;
        celMaiNou = std::max(celMaiNou, *c.id);
    }
    if (noi == 0)
        return;
    // The newest id is saved before the message is shown, so the same copies are not announced
    // again on a later run.
    preferinte.write(cheie, QString::number(celMaiNou));
    const QString lunaAn = RegisterRules::lunaAn(azi);
    m_ports.messenger->show(noi == 1 ? QStringLiteral("1 contract regenerat pentru %1").arg(lunaAn)
                                     : QStringLiteral("%1 contracte regenerate pentru %2").arg(noi).arg(lunaAn),
                            MessageKind::Info, 6000);
}

void DashboardScreenState::recoverEditCopies()
{
    // The kinds of both editing screens, documents and personal templates, are checked in one
    // call.
    EditCycle::recoverLeftCopies(m_ports, {&DocumenteMeleScreenState::editare(), &BibliotecaMeaScreenState::editare()});
}

void DashboardScreenState::_logout()
{
    logout();
}

QCoro::Task<> DashboardScreenState::logout()
{
    Screen guard(this);
    co_await AuthService::logout();
    // The login page replaces the root only if the screen still exists once logout has finished.
    if (guard)
        m_ports.navigator->replaceRoot(QString::fromUtf8("login"));
}

bool DashboardScreenState::schimbaParola(const QString &parolaActuala, const QString &parolaNoua,
                                         const QString &confirmare)
{
    // When the rules refuse the input, they are handed the messenger and the dialog stays open.
    // Otherwise the request goes out in the background and its outcome arrives later as a message.
    if (!PasswordRules::admit(parolaActuala, parolaNoua, confirmare, PasswordRules::changeMessages, *m_ports.messenger))
        return false;
    trimiteParolaNoua(parolaActuala, parolaNoua);
    return true;
}

// The strings are taken by value because the coroutine outlives the caller's references.
QCoro::Task<> DashboardScreenState::trimiteParolaNoua(QString actuala, QString noua)
{
    Screen guard(this);
    try {
        // A failed answer shows as an error with the server's message. When the server gives no
        // message, the success text is used for either kind.
        const Envelope answer = co_await AuthService::changePassword(actuala, noua);
        if (guard)
            m_ports.messenger->show(answer.messageOr(QString::fromUtf8("Parola a fost schimbată")),
                                    answer.success() ? MessageKind::Success : MessageKind::Error);
    } catch (const AppError &error) {
        if (guard)
            m_ports.messenger->show(error.text(), MessageKind::Error);
    }
}
