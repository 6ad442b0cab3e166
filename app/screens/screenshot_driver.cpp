/*
 * Drives the running window to a requested page and writes a PNG of it, checking the root page
 * stack every 100 ms. On each tick, step reads the current page once the stack has settled and
 * takes one action. It waits on the splash, submits the login form once, picks a dashboard
 * destination, opens a form above a register or the signature dialog, and finally captures. The
 * flags m_loginSent, m_destinationChosen and m_pageOpened, and the m_dialog pointer, carry
 * progress from one tick to the next so that each action is sent only once. Both capture and fail
 * stop both timers and end the event loop, with exit code 0 or 1; if the page is not reached
 * within 30 seconds, the deadline calls fail.
 */
#include "screens/screenshot_driver.h"

#include "screens/dashboard_screen.h"
#include "screens/register_state.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

// The driver is a child of the window, so Qt deletes it together with the window.
ScreenshotDriver::ScreenshotDriver(QQuickWindow *window, Request request)
    : QObject(window), m_window(window), m_request(std::move(request))
{
    connect(&m_poll, &QTimer::timeout, this, &ScreenshotDriver::step);
    // Fires once, 30000 ms after construction, unless capture or fail stops it first.
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(QStringLiteral("the page was not reached in time")); });
    m_poll.start(100);
    m_deadline.setSingleShot(true);
    m_deadline.start(30000);
}

QQuickItem *ScreenshotDriver::find(const QString &name) const
{
    // Searches every descendant of the window by objectName and returns the first match, or null
    // when there is none.
    return m_window->findChild<QQuickItem *>(name);
}

QQuickItem *ScreenshotDriver::currentRootPage() const
{
    // Answers null while the stack is missing or busy in a transition, so step does nothing until
    // a page has settled.
    QQuickItem *stack = find(QStringLiteral("rootStack"));
    if (!stack || stack->property("busy").toBool())
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

namespace {

// A page above a register: the register it is opened from, and whether it shows the
// register's first document.
struct PageAboveRegister {
    // The requested page name that step compares against m_request.page.
    QString page;
    // The dashboard destination key selected before the page can be opened.
    QString destination;
    // Whether the page is opened as a form from the register's list state.
    bool form;
    // True for an edit form of the register's first row (argumente(0)); false for a new-document
    // form.
    bool firstDocument;
};

const QList<PageAboveRegister> &pagesAboveRegisters()
{
    static const QList<PageAboveRegister> pages{
        {QStringLiteral("contract-nou"), QStringLiteral("contracte"), true, false},
        {QStringLiteral("contract-editare"), QStringLiteral("contracte"), true, true},
        {QStringLiteral("pv-nou"), QStringLiteral("procese-verbale"), true, false},
        {QStringLiteral("pv-editare"), QStringLiteral("procese-verbale"), true, true},
        {QStringLiteral("adresa-noua"), QStringLiteral("adrese"), true, false},
        {QStringLiteral("adresa-editare"), QStringLiteral("adrese"), true, true},
    };
    return pages;
}

const PageAboveRegister *pageAboveRegister(const QString &name)
{
    // A linear search over the static list, so the returned pointer stays valid for the life of
    // the program; an unlisted name gives null.
    for (const PageAboveRegister &page : pagesAboveRegisters())
        if (page.page == name)
            return &page;
    return nullptr;
}

} // namespace

bool ScreenshotDriver::openAboveRegister(QQuickItem *dashboard)
{
    // Called only from step when pageAboveRegister found the name, so wanted is not null here.
    const PageAboveRegister *wanted = pageAboveRegister(m_request.page);
    QQuickItem *destination = dashboard->findChild<QQuickItem *>(QStringLiteral("destination"));
    QObject *screen = destination ? destination->property("item").value<QObject *>() : nullptr;
    auto *state = screen ? qobject_cast<RegisterListState *>(screen->property("listState").value<QObject *>()) : nullptr;
    // Answers false while the register is still loading or has no rows; step then tries again on
    // the next tick.
    if (!state || state->loading() || state->cards().rowCount() == 0)
        return false;
    // A new-document page calls _adauga. An edit page pushes the form for row 0. For example,
    // "pv-editare" pushes the procese-verbale form with the arguments of the first document.
    if (wanted->form && !wanted->firstDocument)
        state->_adauga();
    else if (wanted->form)
        (void)Ports::current().navigator->push(state->paginaFormular(), state->argumente(0));
    return true;
}

void ScreenshotDriver::step()
{
    QQuickItem *page = currentRootPage();
    if (!page)
        return;
    const QString current = page->objectName();
    const QString &wanted = m_request.page;

    // Checked first, so the wanted page is captured however it was reached, including directly
    // after login.
    if (current == wanted) {
        capture();
        return;
    }
    if (current == QStringLiteral("splash"))
        return;
    if (current == QStringLiteral("login")) {
        // m_loginSent is set after the click, so a slow login answer does not lead to repeated
        // clicks.
        if (m_loginSent)
            return; // waiting for the answer
        if (m_request.email.isEmpty() || m_request.password.isEmpty()) {
            fail(QStringLiteral("a login is needed: give --login-as and SCRIVELA_SCREENSHOT_PASSWORD"));
            return;
        }
        find(QStringLiteral("emailField"))->setProperty("text", m_request.email);
        find(QStringLiteral("parolaField"))->setProperty("text", m_request.password);
        QMetaObject::invokeMethod(find(QStringLiteral("loginButton")), "clicked");
        m_loginSent = true;
        return;
    }
    // Once a form has been opened, the top page is captured as soon as pagina is above 0 and its
    // form, if it has one, is not loading.
    if (m_pageOpened) {
        // The pushed page is shown once the stack settles and its form has loaded.
        QObject *form = page->property("form").value<QObject *>();
        if (page->property("pagina").toInt() > 0 && !(form && form->property("loading").toBool()))
            capture();
        return;
    }
    if (current != QStringLiteral("dashboard"))
        return;

    // The signature page is a dialog over the dashboard, so it skips destination selection. The
    // first tick opens it and looks it up; while the lookup finds nothing, the next tick calls the
    // opener again.
    if (wanted == QStringLiteral("semnatura")) {
        if (!m_dialog) {
            QVariant dialog;
            QMetaObject::invokeMethod(page, "_arataSemnaturaStampila", Q_RETURN_ARG(QVariant, dialog));
            m_dialog = m_window->findChild<QObject *>(QStringLiteral("semnaturaDialog"));
            return;
        }
        const QObject *state = m_dialog->property("state").value<QObject *>();
        // Captures only when the dialog's state exists, has finished loading and the dialog
        // reports it is open.
        if (state && !state->property("loading").toBool() && m_dialog->property("opened").toBool())
            capture();
        return;
    }
    // A page above a register selects its register; any other name is taken as a destination key
    // itself.
    const PageAboveRegister *above = pageAboveRegister(wanted);
    if (!m_destinationChosen) {
        QVariant known;
        // selectKey answers whether the key is known; a false answer ends the run with "unknown
        // page".
        QMetaObject::invokeMethod(page, "selectKey", Q_RETURN_ARG(QVariant, known),
                                  Q_ARG(QVariant, above ? above->destination : wanted));
        if (!known.toBool()) {
            fail(QStringLiteral("unknown page \"%1\"").arg(wanted));
            return;
        }
        // The selection shows on a later tick, so this tick ends here.
        m_destinationChosen = true;
        return;
    }
    // A page above a register retries openAboveRegister on each tick until it succeeds; otherwise
    // the selected destination is itself the wanted screen.
    if (above)
        m_pageOpened = openAboveRegister(page);
    else
        capture();
}

void ScreenshotDriver::capture()
{
    // Both timers stop, so no further step runs and the deadline cannot fire during the delay
    // below.
    m_poll.stop();
    m_deadline.stop();
    // Let the page finish its first layout, loads and animations before the picture.
    QTimer::singleShot(1500, this, [this] {
        const bool saved = m_window->grabWindow().save(m_request.file, "PNG");
        if (!saved)
            std::fprintf(stderr, "scrivela: could not write %s\n", qUtf8Printable(m_request.file));
        // Exit code 0 when the PNG was written, 1 otherwise.
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

void ScreenshotDriver::fail(const QString &why)
{
    m_poll.stop();
    m_deadline.stop();
    // Both the page name and the reason go to stderr before the loop exits with code 1.
    std::fprintf(stderr, "scrivela: no screenshot of \"%s\": %s\n", qUtf8Printable(m_request.page), qUtf8Printable(why));
    QCoreApplication::exit(1);
}
