/*
 * Starts the Qt Quick client in two passes that share one option list. answerWithoutWindow parses
 * the command line under a console-only QCoreApplication and answers `--help` and `--version`
 * there, so neither needs a display. run then sets names, locale and style and parses the options
 * again, ending the process on errors. It picks and validates the backend address, installs the
 * QML ports and loads the main QML file. It sizes the window and attaches the optional benchmark
 * and screenshot helpers before entering the event loop.
 */
#include "shell/scrivela_app.h"

#include "devtools/first_frame_report.h"
#include "devtools/screenshot_driver.h"
#include "platform/osascript_image_chooser.h"
#include "platform/software_rendering.h"
#include "services/api_service.h"
#include "services/backend_address.h"
#include "shell/qml_ports.h"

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

// Links the statically built QML plugin into the binary so the engine can resolve its module when
// the main QML file is loaded.
Q_IMPORT_QML_PLUGIN(ScrivelaPlugin)

namespace {

// Called on both paths: `showVersion` prints the application name and version set here, and the
// default-constructed QSettings in run() finds its store by the organization and application
// names.
void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Scrivela"));
    QCoreApplication::setApplicationName(QStringLiteral("Scrivela"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SCRIVELA_VERSION));
}

// Both parsers must describe the same options, or run() would reject what answerWithoutWindow let
// pass. `screenshot-page` defaults to "login", and `bench-first-frame` is a flag that takes no
// value.
void describeOptions(QCommandLineParser &parser)
{
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("server"), QStringLiteral("Backend base address."), QStringLiteral("URL")});
    parser.addOption(
        {QStringLiteral("screenshot"), QStringLiteral("Write the window to FILE and quit."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("screenshot-page"), QStringLiteral("Page to show in the screenshot."),
                      QStringLiteral("NAME"), QStringLiteral("login")});
    parser.addOption({QStringLiteral("login-as"),
                      QStringLiteral("E-mail to log in with for the screenshot; the password comes from "
                                     "SCRIVELA_SCREENSHOT_PASSWORD."),
                      QStringLiteral("EMAIL")});
    parser.addOption({QStringLiteral("window-size"), QStringLiteral("Window size."), QStringLiteral("WxH")});
    parser.addOption({QStringLiteral("bench-first-frame"),
                      QStringLiteral("Print the time from the process start to the first frame of the login page "
                                     "and the peak memory until then, and quit.")});
}

} // namespace

std::optional<int> ScrivelaApp::answerWithoutWindow(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describeOptions(parser);
    // Anything else on the command line, Qt's own options included, is read by run() once the
    // GUI application has taken its share.
    (void)parser.parse(arguments);
    // `optionNames` lists the names as typed, so each option is checked under its short and long
    // spelling.
    const QStringList given = parser.optionNames();
    const auto asked = [&given](const char *shortName, const char *longName) {
        return given.contains(QLatin1String(shortName)) || given.contains(QLatin1String(longName));
    };
    const bool version = asked("v", "version");
    // Nothing is returned when neither option was given, and the window path is taken.
    if (!version && !asked("h", "help"))
        return std::nullopt;
    // The parser's printed text reads the application's name and version, which need an
    // application object.
    QCoreApplication app(argc, argv);
    nameApplication();
    // Both print their text and end the process.
    if (version)
        parser.showVersion();
    // Reached only for help, because `showVersion` has already ended the process; `showHelp(0)`
    // prints the usage and exits with code 0.
    parser.showHelp(0);
}

int ScrivelaApp::run(QGuiApplication &app)
{
    nameApplication();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Scrivela"));
    // Wayland matches the window to the installed scrivela.desktop, and so to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("scrivela"));
    // Sets the default for every later QLocale, so the UI formats numbers and dates the Romanian
    // way.
    QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QCommandLineParser parser;
    describeOptions(parser);
    // Unlike `parse`, `process` prints a message and ends the process on an unknown option or a
    // missing value.
    parser.process(app);

    // This read depends on nameApplication() having run above; an unset key gives an empty string.
    const QString preference = QSettings().value(QStringLiteral("server/baseUrl")).toString();
    const BackendAddress::Choice backend =
        BackendAddress::choose(app.arguments(), qEnvironmentVariable("SCRIVELA_SERVER"), preference);
    // A non-empty error from the chooser ends startup with exit code 2 before any window exists.
    if (!backend.error.isEmpty()) {
        std::fprintf(stderr, "scrivela: %s\n", qUtf8Printable(backend.error));
        return 2;
    }
    ApiService::setBaseUrl(backend.url);

    QmlPorts *shell = QmlPorts::instance();
#ifdef Q_OS_MACOS
    // Declared static so that the address handed to Ports::install stays valid after run()
    // returns.
    static OsascriptImageChooser imageChooser(OsascriptImageChooser::hostRunner(), *shell);
    Ports::install({shell, shell, shell, &imageChooser});
#else
    Ports::install({shell, shell, shell});
#endif

    // Chosen before the engine creates any window, because the scene graph backend is fixed once
    // the first window appears.
    SoftwareRendering::chooseForThisDisplay();
    QQmlApplicationEngine engine;
    SoftwareRendering::adaptMaterialStyle(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Scrivela/qml/ScrivelaApp.qml")));
    // An empty root list means the QML failed to load; the process then exits with code 1.
    if (engine.rootObjects().isEmpty())
        return 1;

    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    // "1280x800" splits into two positive numbers and resizes the window. "800", "0x600",
    // "abcx600" or an absent option leave the size QML gave it.
    const QStringList size = parser.value(QStringLiteral("window-size")).split(u'x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        window->resize(size[0].toInt(), size[1].toInt());
    if (parser.isSet(QStringLiteral("bench-first-frame")))
        FirstFrameReport::watch(window);
    // The screenshot password comes from the environment and never from the command line.
    if (parser.isSet(QStringLiteral("screenshot")))
        new ScreenshotDriver(
            window, {parser.value(QStringLiteral("screenshot")), parser.value(QStringLiteral("screenshot-page")),
                     parser.value(QStringLiteral("login-as")), qEnvironmentVariable("SCRIVELA_SCREENSHOT_PASSWORD")});
    return app.exec();
}
