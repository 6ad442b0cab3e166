/*
 * Starts the application: sets its names, a Romanian default locale and the Material style, parses
 * the command line, chooses the backend address, loads the main QML file and runs the event loop.
 * The style and the backend base URL are set before the engine loads the QML. With --screenshot, a
 * timer-driven watcher on the root page stack saves the window once the requested page shows, then
 * quits.
 */
#include "screens/scrivela_app.h"

#include "services/api_service.h"
#include "services/backend_address.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

// Imports the statically linked ScrivelaPlugin so that the engine can resolve the Scrivela QML
// module from the qrc import path.
Q_IMPORT_QML_PLUGIN(ScrivelaPlugin)

namespace {

// Watches the root page stack and writes a picture of the window once the wanted page shows.
void arrangeScreenshot(QQuickWindow *window, const QString &file, const QString &page)
{
    // Both timers are children of the window, so they are destroyed with it.
    auto *poll = new QTimer(window);
    auto *giveUp = new QTimer(window);
    giveUp->setSingleShot(true);
    // After 20000 ms without reaching the page, it reports and exits with code 1; an empty page
    // name is printed as "(after splash)".
    QObject::connect(giveUp, &QTimer::timeout, window, [file, page] {
        std::fprintf(stderr, "scrivela: page \"%s\" was not reached; no screenshot written to %s\n",
                     qUtf8Printable(page.isEmpty() ? QStringLiteral("(after splash)") : page), qUtf8Printable(file));
        QCoreApplication::exit(1);
    });
    QObject::connect(poll, &QTimer::timeout, window, [window, file, page, poll, giveUp] {
        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("rootStack"));
        auto *current = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
        if (!current || stack->property("busy").toBool())
            return;
        const QString name = current->objectName();
        // Without a page name, any page other than splash counts. For example, with no
        // --screenshot-page and "login" showing, the page is reached.
        const bool reached = page.isEmpty() ? name != QStringLiteral("splash") : name == page;
        if (!reached)
            return;
        // Stopping both timers makes the capture below run only once.
        poll->stop();
        giveUp->stop();
        // Let the page finish its first layout and animations before the picture.
        QTimer::singleShot(700, window, [window, file] {
            const bool saved = window->grabWindow().save(file, "PNG");
            if (!saved)
                std::fprintf(stderr, "scrivela: could not write %s\n", qUtf8Printable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    poll->start(100);
    giveUp->start(20000);
}

} // namespace

int ScrivelaApp::run(QGuiApplication &app)
{
    // QSettings() below uses the organization and application names set here to find its storage.
    QGuiApplication::setOrganizationName(QStringLiteral("Scrivela"));
    QGuiApplication::setApplicationName(QStringLiteral("Scrivela"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Scrivela"));
    QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("server"), QStringLiteral("Backend base address."), QStringLiteral("URL")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Write the window to FILE and quit."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("screenshot-page"), QStringLiteral("Page to wait for before the screenshot."),
                      QStringLiteral("NAME")});
    parser.process(app);

    const QString preference = QSettings().value(QStringLiteral("server/baseUrl")).toString();
    // The backend is chosen from the arguments, the SCRIVELA_SERVER variable and the saved
    // preference. A choice with an error ends the process with code 2, before any window opens.
    const BackendAddress::Choice backend = BackendAddress::choose(
        app.arguments(), qEnvironmentVariable("SCRIVELA_SERVER"), preference);
    if (!backend.error.isEmpty()) {
        std::fprintf(stderr, "scrivela: %s\n", qUtf8Printable(backend.error));
        return 2;
    }
    ApiService::setBaseUrl(backend.url);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Scrivela/qml/ScrivelaApp.qml")));
    // A QML file that fails to load leaves no root objects and ends the process with code 1.
    if (engine.rootObjects().isEmpty())
        return 1;

    if (parser.isSet(QStringLiteral("screenshot"))) {
        // The screenshot watcher is attached to the first root object, taken as the application
        // window.
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        arrangeScreenshot(window, parser.value(QStringLiteral("screenshot")),
                          parser.value(QStringLiteral("screenshot-page")));
    }
    return app.exec();
}
