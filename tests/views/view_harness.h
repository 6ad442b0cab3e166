#pragma once

#include "app_on_server.h"
#include "await.h"
#include "test_server.h"

#include "services/auth_service.h"
#include "shell/ports.h"
#include "shell/qml_ports.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>
#include <functional>

Q_IMPORT_QML_PLUGIN(ScrivelaPlugin)

// The shell's ports with `moment` as the time, until the returned guard goes: for views whose
// texts depend on the day (expiry badges, the month's copies).
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime moment) : m_moment(std::move(moment)) {}
    [[nodiscard]] QDateTime now() const override { return m_moment; }

private:
    QDateTime m_moment;
};

[[nodiscard]] inline auto installClock(const FixedClock &clock)
{
    const Ports shell = Ports::current();
    Ports fixed = shell;
    fixed.clock = &clock;
    Ports::install(fixed);
    return qScopeGuard([shell] { Ports::install(shell); });
}

// Loads QML views of the Scrivela module offscreen, with the shell's ports installed, and
// turns every QML warning into a test failure: a view whose bindings do not resolve fails.
class ViewHarness {
public:
    // The loading indicator of the registers and file screens.
    static inline const QString kRegisterBusy = QStringLiteral("loadingIndicator");

    // From now on, warnings Qt logs anywhere in the process count too. Called from
    // initTestCase(): QTest installs its own message handler when it starts, which this one
    // then passes every message on to.
    static void captureLoggedWarnings() { s_previousHandler = qInstallMessageHandler(recordMessage); }

    ViewHarness()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QmlPorts *shell = QmlPorts::instance();
        Ports::install({shell, shell, shell});
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&m_engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors)
                m_warnings.append(error.toString());
        });
    }

    // Creates `qml` (a window holding the view under test) and shows it.
    QQuickWindow *load(const QByteArray &qml)
    {
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        QObject *object = component.create();
        if (!object) {
            for (const QQmlError &error : component.errors())
                m_warnings.append(error.toString());
            return nullptr;
        }
        m_objects.append(object);
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (window) {
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                m_warnings.append(QStringLiteral("the window was never shown"));
        }
        return window;
    }

    // Loads `qml` and waits until the item named `busyName` hides: the view has its data.
    QQuickWindow *loadSettled(const QByteArray &qml, const QString &busyName = kRegisterBusy)
    {
        QQuickWindow *window = load(qml);
        return window && QTest::qWaitFor([&] { return isSettled(window, busyName); }, 10000) ? window : nullptr;
    }
    // Whether the item named `busyName` is there and hidden.
    static bool isSettled(QQuickWindow *window, const QString &busyName = kRegisterBusy)
    {
        const QQuickItem *busy = find(window, busyName);
        return busy && !busy->isVisible();
    }

    // Deletes the views loaded so far; what they warned is kept for takeWarnings().
    void closeViews()
    {
        qDeleteAll(m_objects);
        m_objects.clear();
    }
    // Every warning since the last call, the views deleted: what a test leaves behind.
    [[nodiscard]] QStringList takeWarnings()
    {
        closeViews();
        QStringList warnings = m_warnings + loggedMessages();
        forgetWarnings();
        return warnings;
    }
    void forgetWarnings()
    {
        m_warnings.clear();
        loggedMessages().clear();
    }

    // The dialog of that object name once it is open (5 s at most), else null.
    static QObject *waitForDialog(QQuickWindow *window, const QString &name)
    {
        QObject *dialog = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                dialog = window->findChild<QObject *>(name);
                return dialog && dialog->property("opened").toBool();
            },
            5000);
        return opened ? dialog : nullptr;
    }

    // The texts of the entries of the menu of that object name, in order, once it is open;
    // empty when it never opens.
    static QStringList menuEntries(QQuickWindow *window, const QString &name)
    {
        QObject *menu = waitForDialog(window, name);
        QStringList entries;
        for (int i = 0; menu && i < menu->property("count").toInt(); ++i) {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
            entries.append(entry ? entry->property("text").toString() : QString());
        }
        return entries;
    }

    // A dialog's header, body and buttons all live in its popup item.
    static QQuickItem *popupItem(QObject *dialog)
    {
        return qvariant_cast<QQuickItem *>(dialog->property("contentItem"))->parentItem();
    }
    static QQuickItem *findInDialog(QObject *dialog, const QString &name) { return find(popupItem(dialog), name); }

    // The item of that name anywhere in the window's visual tree, popups and list delegates
    // included (delegates have no QObject parent to find them by).
    static QQuickItem *find(QQuickWindow *window, const QString &name) { return find(window->contentItem(), name); }
    static QQuickItem *find(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }

    // The texts under `root` (a Text or Label, a button's label, an editable text) whose text
    // holds `needle`, and of those the ones that would show it as rich text: under the default
    // AutoText, a text with tags is rendered, links and images included.
    struct TextsHolding {
        int count = 0;
        QStringList rich; // each by its object name, or its type where it has none
    };
    static TextsHolding textsHolding(QQuickItem *root, const QString &needle)
    {
        TextsHolding found;
        const QVariant format = root->property("textFormat");
        if (format.isValid() && root->property("text").toString().contains(needle)) {
            ++found.count;
            if (format.toInt() != Qt::PlainText)
                found.rich.append(root->objectName().isEmpty() ? QString::fromLatin1(root->metaObject()->className())
                                                               : root->objectName());
        }
        for (QQuickItem *child : root->childItems()) {
            const TextsHolding inChild = textsHolding(child, needle);
            found.count += inChild.count;
            found.rich += inChild.rich;
        }
        return found;
    }

    // The names of the icons (Icon) drawn under `root`, in the tree's order.
    static QStringList iconNames(QQuickItem *root)
    {
        QStringList names;
        if (QString::fromLatin1(root->metaObject()->className()).startsWith(QLatin1String("Icon_QMLTYPE")))
            names.append(root->property("name").toString());
        for (QQuickItem *child : root->childItems())
            names += iconNames(child);
        return names;
    }

    // Types ASCII text into the focused item, key by key.
    static void type(QWindow *window, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // The name a screen reader reads for an item.
    static QString accessibleName(QQuickItem *item)
    {
        QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return accessible ? accessible->text(QAccessible::Name) : QString();
    }

    // Writes what the window shows to $SCRIVELA_VIEW_SHOTS/NAME.png when that folder is set, to
    // look at (under xvfb-run with QT_QPA_PLATFORM=xcb for Material's shadows).
    static void shoot(QQuickWindow *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("SCRIVELA_VIEW_SHOTS");
        if (!folder.isEmpty())
            QVERIFY(window->grabWindow().save(folder + u'/' + name + QStringLiteral(".png")));
    }

    // Whether the user can see an item: shown, with a size, and at least partly inside the window.
    static bool isOnScreen(const QQuickItem *item)
    {
        if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0 || !item->window())
            return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return box.intersects(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
    }

    // Presses Tab (Shift+Tab backwards) until the focused item is `wanted`, at most `presses`
    // times, and answers the item reached (null when none was). Every item the focus stops at on
    // the way must be on screen; one that is not is logged, which fails the test at its cleanup.
    static QQuickItem *tabTo(QQuickWindow *window, const std::function<bool(QQuickItem *)> &wanted, int presses = 20,
                             bool backwards = false)
    {
        for (int press = 0; press < presses; ++press) {
            if (backwards)
                QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            else
                QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *focused = window->activeFocusItem();
            if (!isOnScreen(focused))
                qWarning("Tab stopped at %s, which is not on screen",
                         focused ? qPrintable(focused->objectName()) : "nothing");
            else if (wanted(focused))
                return focused;
        }
        return nullptr;
    }

    // The window's focus ring (FocusRing) where it is shown, else null.
    static QQuickItem *shownFocusRing(QQuickWindow *window)
    {
        QQuickItem *ring = window->findChild<QQuickItem *>(QStringLiteral("focusRing"));
        return ring && ring->isVisible() ? ring : nullptr;
    }
    // Whether the shown ring goes round an item (unclipped) with two bands of at least 2 pixels.
    static bool ringSurrounds(QQuickWindow *window, const QQuickItem *item)
    {
        if (!QQuickTest::qWaitForPolish(window))
            return false;
        const QQuickItem *ring = shownFocusRing(window);
        if (!ring || !item)
            return false;
        const QRectF around = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        const QRectF inside = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const auto *outer = ring->findChild<QQuickItem *>(QStringLiteral("focusRingOuter"));
        const auto *inner = ring->findChild<QQuickItem *>(QStringLiteral("focusRingInner"));
        const auto band = [](const QQuickItem *rectangle) {
            return rectangle->property("border").value<QObject *>()->property("width").toReal();
        };
        // Both bands lie outside the item, unless something clips them.
        return around.contains(inside.adjusted(-3.5, -3.5, 3.5, 3.5)) && outer && inner && band(outer) >= 2 &&
               band(inner) >= 2;
    }

    // The centre of an item, in its window's coordinates.
    static QPoint centreOf(const QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Clicks the centre of an item once its layouts have placed it: a delegate a model change
    // has just created still sits at its layout's origin until the next polish.
    static void click(QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(QQuickTest::qWaitForPolish(item->window()));
        QTest::mouseClick(item->window(), Qt::LeftButton, {}, centreOf(item));
    }

private:
    static QStringList &loggedMessages()
    {
        static QStringList messages;
        return messages;
    }
    static void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            loggedMessages().append(message);
        s_previousHandler(type, context, message);
    }
    static inline QtMessageHandler s_previousHandler = nullptr;

    QQmlApplicationEngine m_engine;
    QList<QObject *> m_objects;
    QStringList m_warnings;
};

// The set-up every view test shares: a harness whose views (and, unless the class says otherwise,
// whole process) must log no warning, each test failing at its cleanup otherwise; a real server;
// and the session the tests start from. A test class derives from it, names that session, and puts its
// own records on the server in seedServer().
class ViewTest : public QObject {
    Q_OBJECT

protected:
    enum class Session {
        None,         // the demo is on the server; each test logs in (or not) as it needs
        DemoEachTest, // the demo, its subscriber logged in again before each test
        OwnAccount,   // a fresh account, logged in once before seedServer(); no demo
    };
    // What Qt logs outside the views: a failure, or left to the test (one that provokes warnings
    // on purpose, as a refused page name is logged).
    enum class ProcessWarnings { Fail, Ignored };
    explicit ViewTest(Session session, ProcessWarnings processWarnings = ProcessWarnings::Fail)
        : m_session(session), m_processWarnings(processWarnings)
    {}

    // The test class's own records, put on the server once the session is open.
    virtual void seedServer() {}

    // Logs the app in with an account of its own, empty (a superadmin when asked).
    bool logInFresh(bool superadmin = false)
    {
        return AppOnServer::logInNewAccount(*m_server, QStringLiteral("vedere%1@firma.ro").arg(++m_accounts),
                                            superadmin);
    }

    ViewHarness m_harness;
    std::unique_ptr<TestServer> m_server;
    TestServer::Login m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        if (m_processWarnings == ProcessWarnings::Fail)
            ViewHarness::captureLoggedWarnings();
        m_server = std::make_unique<TestServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
        AppOnServer::connect(*m_server);
        if (m_session == Session::OwnAccount)
            QVERIFY(logInFresh());
        else
            m_demo = m_server->seedDemo();
        seedServer();
    }

    void init()
    {
        if (m_session != Session::DemoEachTest)
            return;
        QVERIFY(await(AuthService::login(m_demo.email, m_demo.password)).success());
        m_harness.forgetWarnings();
    }

    void cleanup()
    {
        const QStringList warnings = m_harness.takeWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

private:
    Session m_session;
    ProcessWarnings m_processWarnings;
    int m_accounts = 0;
};
