#include "screens/screenshot_driver.h"

#include "screens/dashboard_screen.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

ScreenshotDriver::ScreenshotDriver(QQuickWindow *window, Request request)
    : QObject(window), m_window(window), m_request(std::move(request))
{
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

QQuickItem *ScreenshotDriver::currentRootPage() const
{
    QQuickItem *stack = find(QStringLiteral("rootStack"));
    if (!stack || stack->property("busy").toBool())
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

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
    if (current != QStringLiteral("dashboard"))
        return;

    if (wanted == QStringLiteral("semnatura")) {
        if (!m_dialog) {
            QVariant dialog;
            QMetaObject::invokeMethod(page, "_arataSemnaturaStampila", Q_RETURN_ARG(QVariant, dialog));
            m_dialog = m_window->findChild<QObject *>(QStringLiteral("semnaturaDialog"));
            return;
        }
        const QObject *state = m_dialog->property("state").value<QObject *>();
        if (state && !state->property("loading").toBool() && m_dialog->property("opened").toBool())
            capture();
        return;
    }
    if (!m_destinationChosen) {
        QVariant known;
        QMetaObject::invokeMethod(page, "selectKey", Q_RETURN_ARG(QVariant, known), Q_ARG(QVariant, wanted));
        if (!known.toBool()) {
            fail(QStringLiteral("unknown page \"%1\"").arg(wanted));
            return;
        }
        m_destinationChosen = true;
        return;
    }
    capture();
}

void ScreenshotDriver::capture()
{
    m_poll.stop();
    m_deadline.stop();
    // Let the page finish its first layout, loads and animations before the picture.
    QTimer::singleShot(1500, this, [this] {
        const bool saved = m_window->grabWindow().save(m_request.file, "PNG");
        if (!saved)
            std::fprintf(stderr, "scrivela: could not write %s\n", qUtf8Printable(m_request.file));
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

void ScreenshotDriver::fail(const QString &why)
{
    m_poll.stop();
    m_deadline.stop();
    std::fprintf(stderr, "scrivela: no screenshot of \"%s\": %s\n", qUtf8Printable(m_request.page), qUtf8Printable(why));
    QCoreApplication::exit(1);
}
