/*
 * Steers the live window to one requested page, the way a user would, and writes a PNG of it. Each
 * 100 ms tick of m_poll runs step, which reads the root stack's settled page and takes one next
 * action: it waits through the splash, submits the login once, chooses a dashboard destination,
 * then opens a page, dialog, chip or register action over later ticks. Flags record which of these
 * steps are done. capture stops polling and the 30 s deadline, then either saves or first plays a
 * focus shot's keys through m_keys. Every run ends in save or fail, which free held pool threads
 * before exiting with 0 or 1.
 */
#include "devtools/screenshot_driver.h"

#include "mechanisms/register_state.h"
#include "screens/dashboard_screen.h"
#include "screens/document_kinds.h"
#include "screens/template_library_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>
#include <QUrl>
#include <cstdio>

// Built once, on the first call. A request for one of these names is redirected to `opens`, and
// the keys are played only after that page is captured. For "focus-dialog": Tab until the focused
// item's name starts with "modul_", Delete once, then Tab until "confirmNo".
const QList<ScreenshotDriver::FocusShot> &ScreenshotDriver::focusShots()
{
    const QString moduleCard = QStringLiteral("modul_");
    static const QList<FocusShot> shots{
        {QStringLiteral("focus-card"), QStringLiteral("contracte"), -1, {{Qt::Key_Tab, QStringLiteral("card")}}},
        {QStringLiteral("focus-chip"), QStringLiteral("contracte"), -1, {{Qt::Key_Tab, QStringLiteral("chip_draft")}}},
        {QStringLiteral("focus-modul"), DocumentKinds::contract().pages.detail.name, 1, {{Qt::Key_Tab, moduleCard}}},
        {QStringLiteral("focus-dialog"),
         DocumentKinds::contract().pages.detail.name,
         1,
         {{Qt::Key_Tab, moduleCard}, {Qt::Key_Delete, {}}, {Qt::Key_Tab, QStringLiteral("confirmNo")}}},
    };
    return shots;
}

// A focus shot's name is swapped for the page it opens before polling starts, so step only
// navigates to real pages; m_focus keeps the shot for capture. If nothing stops the deadline, the
// run fails after 30 s.
ScreenshotDriver::ScreenshotDriver(QQuickWindow *window, Request request)
    : QObject(window), m_window(window), m_request(std::move(request))
{
    for (const FocusShot &shot : focusShots())
        if (shot.page == m_request.page) {
            m_focus = &shot;
            m_request.page = shot.opens;
        }
    connect(&m_keys, &QTimer::timeout, this, &ScreenshotDriver::pressNextKey);
    connect(&m_poll, &QTimer::timeout, this, &ScreenshotDriver::step);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(QStringLiteral("the page was not reached in time")); });
    m_poll.start(100);
    m_deadline.setSingleShot(true);
    m_deadline.start(30000);
}

QQuickItem *ScreenshotDriver::find(const QString &name) const
{
    return m_window->findChild<QQuickItem *>(name);
}

// Null while the stack is missing or mid-transition (busy), so step acts only on a settled page.
QQuickItem *ScreenshotDriver::currentRootPage() const
{
    QQuickItem *stack = find(QStringLiteral("rootStack"));
    if (!stack || stack->property("busy").toBool())
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

namespace {

// What a page above a register shows: a new document's form, or the form, the detail or the
// preview of the register's first document.
enum class Shows { NewForm, Form, Detail, Preview };

// A page above a register: the register it is opened from and what it shows.
struct PageAboveRegister {
    QString page;
    QString destination;
    Shows shows;
};

// Built once: four entries per document kind (new form, form, detail, preview), each tied to the
// register destination it is opened from.
const QList<PageAboveRegister> &pagesAboveRegisters()
{
    static const QList<PageAboveRegister> pages = [] {
        QList<PageAboveRegister> pages;
        for (const DocumentKind *kind : DocumentKinds::all()) {
            pages.append({kind->screenshots.newForm, kind->destination, Shows::NewForm});
            pages.append({kind->screenshots.form, kind->destination, Shows::Form});
            pages.append({kind->pages.detail.name, kind->destination, Shows::Detail});
            pages.append({kind->pages.preview.name, kind->destination, Shows::Preview});
        }
        return pages;
    }();
    return pages;
}

// Whether a page's state (its form, detail or preview) is still loading.
bool pageLoading(const QQuickItem *page)
{
    // A state the page lacks reads as a null object and so counts as not loading. The detail's
    // flag has a different name from the other two.
    const auto busy = [page](const char *state, const char *flag) {
        const QObject *object = page->property(state).value<QObject *>();
        return object && object->property(flag).toBool();
    };
    return busy("form", "loading") || busy("detail", "moduleLoading") || busy("preview", "loading");
}

// A dialog opened from the dashboard: the page name that asks for it, the dashboard function
// that opens it, its object name and the fields written into before the picture.
struct DashboardDialog {
    QString page;
    const char *opener;
    QString objectName;
    QStringList filledFields;
};

// The returned pointers point into a static list, so they stay valid for the whole run; any
// unlisted name gives null.
const DashboardDialog *dashboardDialog(const QString &name)
{
    static const QList<DashboardDialog> dialogs{
        {QStringLiteral("semnatura"), "_arataSemnaturaStampila", QStringLiteral("semnaturaDialog"), {}},
        {QStringLiteral("parola"),
         "_arataSchimbareParola",
         QStringLiteral("passwordDialog"),
         {QStringLiteral("parolaActuala"), QStringLiteral("parolaNoua"), QStringLiteral("confirmaParola")}},
    };
    for (const DashboardDialog &dialog : dialogs)
        if (dialog.page == name)
            return &dialog;
    return nullptr;
}

// A register with one of its filter chips selected: the page name, the register's destination
// and the chip's value.
struct RegisterChip {
    QString page;
    QString destination;
    QString chip;
};

// Example: for "contracte-expira-curand", step first selects "contracte", then selectChip sets the
// filter to "expira-curand".
const RegisterChip *registerChip(const QString &name)
{
    static const QList<RegisterChip> chips{
        {QStringLiteral("contracte-expira-curand"), QStringLiteral("contracte"), QStringLiteral("expira-curand")},
    };
    for (const RegisterChip &chip : chips)
        if (chip.page == name)
            return &chip;
    return nullptr;
}

const PageAboveRegister *pageAboveRegister(const QString &name)
{
    for (const PageAboveRegister &page : pagesAboveRegisters())
        if (page.page == name)
            return &page;
    return nullptr;
}

} // namespace

// Called only when the requested page is above a register, so wanted is never null here. Returns
// false until the register state exists, has loaded and holds at least one card, because every
// case acts on the first card (index 0); step retries on the next tick. A preview is reached
// through the detail, and step asks for it later.
bool ScreenshotDriver::openAboveRegister(QQuickItem *dashboard)
{
    const PageAboveRegister *wanted = pageAboveRegister(m_request.page);
    QQuickItem *destination = dashboard->findChild<QQuickItem *>(QStringLiteral("destination"));
    QObject *screen = destination ? destination->property("item").value<QObject *>() : nullptr;
    auto *state =
        screen ? qobject_cast<RegisterListState *>(screen->property("listState").value<QObject *>()) : nullptr;
    if (!state || state->loading() || state->cards().rowCount() == 0)
        return false;
    switch (wanted->shows) {
    case Shows::NewForm:
        state->_adauga();
        break;
    // The edit form is pushed directly with the first document's arguments; the navigator's result
    // is ignored.
    case Shows::Form:
        (void)Ports::current().navigator->push(state->paginaFormular(), state->argumente(0));
        break;
    case Shows::Detail:
    case Shows::Preview:
        state->_deschide(0);
        break;
    }
    return true;
}

// Called only when the page names a chip, so the lookup is never null. It waits only for loading
// to end, so a register with no cards is still captured.
bool ScreenshotDriver::selectChip(QQuickItem *dashboard)
{
    QQuickItem *destination = dashboard->findChild<QQuickItem *>(QStringLiteral("destination"));
    QObject *screen = destination ? destination->property("item").value<QObject *>() : nullptr;
    auto *state =
        screen ? qobject_cast<RegisterListState *>(screen->property("listState").value<QObject *>()) : nullptr;
    if (!state || state->loading())
        return false;
    state->setFiltru(registerChip(m_request.page)->chip);
    return true;
}

// Also returns false for a non-superadmin account, but fail has then stopped the polling, so
// nothing retries.
bool ScreenshotDriver::openAdministration(QQuickItem *dashboard)
{
    QQuickItem *destination = dashboard->findChild<QQuickItem *>(QStringLiteral("destination"));
    QObject *screen = destination ? destination->property("item").value<QObject *>() : nullptr;
    auto *library =
        screen ? qobject_cast<TemplateLibraryScreenState *>(screen->property("fileState").value<QObject *>()) : nullptr;
    if (!library || library->loading())
        return false;
    if (!library->superadmin()) {
        fail(QStringLiteral("the account is not a super administrator"));
        return false;
    }
    library->_nou();
    return true;
}

// Advances one phase per tick. The first call only selects the register ("contracte" for the
// export, "procese-verbale" for the month's PV) and does not check that the key is known. Later
// calls wait for a loaded register with cards and start the action once. The PV dialog is captured
// right after _genereaza. The export is captured once its progress reports a positive total; until
// then, each tick answers a visible folder dialog.
void ScreenshotDriver::runRegisterAction(QQuickItem *dashboard, bool exportPdf)
{
    if (!m_destinationChosen) {
        QVariant known;
        const QString destination = exportPdf ? QStringLiteral("contracte") : QStringLiteral("procese-verbale");
        QMetaObject::invokeMethod(dashboard, "selectKey", Q_RETURN_ARG(QVariant, known), Q_ARG(QVariant, destination));
        m_destinationChosen = true;
        return;
    }
    QQuickItem *destination = dashboard->findChild<QQuickItem *>(QStringLiteral("destination"));
    QObject *screen = destination ? destination->property("item").value<QObject *>() : nullptr;
    auto *state =
        screen ? qobject_cast<RegisterListState *>(screen->property("listState").value<QObject *>()) : nullptr;
    if (!state)
        return;
    if (!m_actionStarted) {
        if (state->loading() || state->cards().rowCount() == 0)
            return;
        m_actionStarted = true;
        if (!exportPdf) {
            state->_genereaza();
            capture();
            return;
        }
        // The workers wait until the picture is taken: the progress stays on screen.
        m_heldWorkers = std::make_shared<QSemaphore>();
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            QThreadPool::globalInstance()->start([held = m_heldWorkers] { held->acquire(); });
        state->_exportaPdf();
        return;
    }
    if (state->exportPdf()->total() > 0) {
        capture();
        return;
    }
    // The folder dialog answered as a user would: a folder of its own, accepted.
    for (QObject *dialog : m_window->findChildren<QObject *>()) {
        if (QByteArray(dialog->metaObject()->className()).startsWith("QQuickFolderDialog") &&
            dialog->property("visible").toBool()) {
            const QString folder = QDir::temp().filePath(QStringLiteral("scrivela-screenshot-export"));
            QDir().mkpath(folder);
            dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
    }
}

// The checks are ordered so the first one that fits the current root page decides the tick.
// Reaching the wanted name captures at once, whatever the flags say.
void ScreenshotDriver::step()
{
    QQuickItem *page = currentRootPage();
    if (!page)
        return;
    const QString current = page->objectName();
    const QString &wanted = m_request.page;

    if (current == wanted) {
        capture();
        return;
    }
    if (current == QStringLiteral("splash"))
        return;
    if (current == QStringLiteral("login")) {
        // m_loginSent is never cleared, so a rejected login waits until the deadline fails the
        // run.
        if (m_loginSent)
            return; // waiting for the answer
        if (m_request.email.isEmpty() || m_request.password.isEmpty()) {
            fail(QStringLiteral("a login is needed: give --login-as and SCRIVELA_SCREENSHOT_PASSWORD"));
            return;
        }
        // The button's clicked signal is emitted directly rather than simulating a press.
        find(QStringLiteral("emailField"))->setProperty("text", m_request.email);
        find(QStringLiteral("parolaField"))->setProperty("text", m_request.password);
        QMetaObject::invokeMethod(find(QStringLiteral("loginButton")), "clicked");
        m_loginSent = true;
        return;
    }
    if (m_pageOpened) {
        // The pushed page is shown once the stack settles and its state has loaded; a preview
        // is opened from its detail page once the detail knows its modules.
        if (page->property("pagina").toInt() <= 0 || pageLoading(page))
            return;
        // For a preview, the detail is asked only once. Later ticks just return, so either the
        // first check of step captures the preview or the deadline fails the run.
        QObject *detail = page->property("detail").value<QObject *>();
        const PageAboveRegister *above = pageAboveRegister(wanted);
        if (above && above->shows == Shows::Preview && detail) {
            if (!m_previewRequested)
                QMetaObject::invokeMethod(detail, "_previzualizeaza");
            m_previewRequested = true;
            return;
        }
        capture();
        return;
    }
    // Every path below acts from the dashboard; any other page is waited out.
    if (current != QStringLiteral("dashboard"))
        return;

    // The opener is invoked on each tick until the dialog is found by object name. After that, the
    // dialog is captured once it reports opened and its state, if it has one, is not loading.
    if (const DashboardDialog *dialog = dashboardDialog(wanted)) {
        if (!m_dialog) {
            QVariant shown;
            QMetaObject::invokeMethod(page, dialog->opener, Q_RETURN_ARG(QVariant, shown));
            m_dialog = m_window->findChild<QObject *>(dialog->objectName);
            // Filled, the password fields show that their labels stay once they hold text.
            for (const QString &field : dialog->filledFields)
                if (QQuickItem *item = m_dialog ? m_dialog->findChild<QQuickItem *>(field) : nullptr)
                    item->setProperty("text", QStringLiteral("exemplu-de-parola"));
            return;
        }
        const QObject *state = m_dialog->property("state").value<QObject *>();
        if ((!state || !state->property("loading").toBool()) && m_dialog->property("opened").toBool())
            capture();
        return;
    }
    if (wanted == QStringLiteral("pv-lunare") || wanted == QStringLiteral("export-pdf")) {
        runRegisterAction(page, wanted == QStringLiteral("export-pdf"));
        return;
    }
    const PageAboveRegister *above = pageAboveRegister(wanted);
    const RegisterChip *chip = registerChip(wanted);
    const bool administrare = wanted == QStringLiteral("gestionare-template");
    // Destination precedence: the register a page sits above, then a chip's register, then the
    // template library; otherwise the page name itself is used as the key. The action waits for
    // the next tick.
    if (!m_destinationChosen) {
        QVariant known;
        const QString destination = above          ? above->destination
                                    : chip         ? chip->destination
                                    : administrare ? QStringLiteral("biblioteca")
                                                   : wanted;
        QMetaObject::invokeMethod(page, "selectKey", Q_RETURN_ARG(QVariant, known), Q_ARG(QVariant, destination));
        if (!known.toBool()) {
            fail(QStringLiteral("unknown page \"%1\"").arg(wanted));
            return;
        }
        m_destinationChosen = true;
        return;
    }
    // A plain destination is captured on the tick after it is chosen, and capture's delay gives it
    // time to load. Opened pages are captured later by the m_pageOpened branch.
    if (above)
        m_pageOpened = openAboveRegister(page);
    else if (administrare)
        m_pageOpened = openAdministration(page);
    else if (!chip || selectChip(page))
        capture();
}

// With the deadline stopped, the key phase is bounded only by pressNextKey's press limit.
void ScreenshotDriver::capture()
{
    m_poll.stop();
    m_deadline.stop();
    // Let the page finish its first layout, loads and animations before the picture.
    QTimer::singleShot(1500, this, [this] {
        if (!m_focus) {
            save();
            return;
        }
        // Example: "focus-modul" has tab 1, so index 1 of detailTabs is shown before its keys;
        // shots with -1 leave the tabs untouched.
        if (m_focus->tab >= 0)
            find(QStringLiteral("detailTabs"))->setProperty("currentIndex", m_focus->tab);
        // Keys reach the items of the active window only.
        m_window->requestActivate();
        m_keys.start(150);
    });
}

// Runs every 150 ms. A step with `until` is checked before each press and ends without a press
// once the focus matches; a step without one ends after a single press. The 60-press limit counts
// across all steps, so at most about 9 s of keys.
void ScreenshotDriver::pressNextKey()
{
    if (m_keyStep == m_focus->keys.size()) {
        m_keys.stop();
        // A dialog's opening and the ring's move take a few frames.
        QTimer::singleShot(800, this, &ScreenshotDriver::save);
        return;
    }
    const KeyStep &next = m_focus->keys.at(m_keyStep);
    const QQuickItem *focused = m_window->activeFocusItem();
    if (!next.until.isEmpty() && focused && focused->objectName().startsWith(next.until)) {
        ++m_keyStep;
        return;
    }
    if (++m_presses > 60) {
        m_keys.stop();
        fail(QStringLiteral("the keys never brought the focus to \"%1\"").arg(next.until));
        return;
    }
    QKeyEvent press(QEvent::KeyPress, next.key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, next.key, Qt::NoModifier);
    // Sent synchronously to the window, which hands key events to its active focus item.
    QCoreApplication::sendEvent(m_window, &press);
    QCoreApplication::sendEvent(m_window, &release);
    if (next.until.isEmpty())
        ++m_keyStep;
}

// Workers are released whether or not the file was written; the exit code is 0 only when the PNG
// was saved.
void ScreenshotDriver::save()
{
    const bool saved = m_window->grabWindow().save(m_request.file, "PNG");
    releaseWorkers();
    if (!saved)
        std::fprintf(stderr, "scrivela: could not write %s\n", qUtf8Printable(m_request.file));
    QCoreApplication::exit(saved ? 0 : 1);
}

// Adds one resource per pool thread, enough to wake every blocked task; resetting the pointer
// makes a second call do nothing.
void ScreenshotDriver::releaseWorkers()
{
    if (m_heldWorkers)
        m_heldWorkers->release(QThreadPool::globalInstance()->maxThreadCount());
    m_heldWorkers.reset();
}

// m_keys is not stopped here; pressNextKey stops it before calling fail.
void ScreenshotDriver::fail(const QString &why)
{
    releaseWorkers();
    m_poll.stop();
    m_deadline.stop();
    std::fprintf(stderr, "scrivela: no screenshot of \"%s\": %s\n", qUtf8Printable(m_request.page),
                 qUtf8Printable(why));
    QCoreApplication::exit(1);
}
