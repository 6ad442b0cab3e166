/*
 * Decides whether Qt Quick should use its software renderer, and adapts the Material style when it
 * does. chooseForThisDisplay gathers the windowing platform and, in X11 builds, the server's
 * extension list, then lets preferred decide from those and the environment before any window
 * exists. adaptMaterialStyle later reads the renderer Qt actually holds, whether chosen here or
 * elsewhere. Under software rendering it redirects Material's elevation effect to a replacement.
 */
#include "platform/software_rendering.h"

#include <QGuiApplication>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQuickWindow>

#ifdef SCRIVELA_HAVE_XCB
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace {

#ifdef SCRIVELA_HAVE_XCB
QStringList x11Extensions()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // Without an X11 connection the list is empty, which preferred reads as unknown rather than as
    // lacking direct rendering.
    if (!connection)
        return {};
    xcb_list_extensions_reply_t *reply =
        xcb_list_extensions_reply(connection, xcb_list_extensions(connection), nullptr);
    if (!reply)
        return {};
    QStringList names;
    for (xcb_str_iterator_t name = xcb_list_extensions_names_iterator(reply); name.rem > 0; xcb_str_next(&name))
        names.append(QString::fromLatin1(xcb_str_name(name.data), xcb_str_name_length(name.data)));
    // The reply is allocated by xcb and owned by the caller, so it is released with free.
    std::free(reply);
    return names;
}
#endif

// Material's controls find their elevation effect by this file of Qt's; the software
// renderer's stand-in is served in its place.
class SoftwareElevation final : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type == QmlFile &&
            url.path().endsWith(QLatin1String("/QtQuick/Controls/Material/impl/ElevationEffect.qml")))
            return QUrl(QStringLiteral("qrc:/qt/qml/Scrivela/qml/SoftwareElevationEffect.qml"));
        return url;
    }
};

// Qt Quick's renderer as chosen so far: in code (setGraphicsApi) or by QT_QUICK_BACKEND.
bool softwareRendererChosen()
{
    // An empty name means nothing was set in code, so the environment variable decides.
    const QString chosen = QQuickWindow::sceneGraphBackend();
    return (chosen.isEmpty() ? qEnvironmentVariable("QT_QUICK_BACKEND") : chosen) == QLatin1String("software");
}

} // namespace

bool SoftwareRendering::preferred(const DisplayInfo &display, const QProcessEnvironment &environment)
{
    if (environment.contains(QStringLiteral("QT_QUICK_BACKEND")) ||
        environment.contains(QStringLiteral("QSG_RHI_BACKEND")))
        return false;
    // Mesa reads any value but these as "yes".
    const QString forced = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE")).toLower();
    const QStringList no{QStringLiteral("0"), QStringLiteral("n"), QStringLiteral("no"), QStringLiteral("f"),
                         QStringLiteral("false")};
    // An unset or empty variable does not force software rendering; "FALSE" also counts as no
    // after lowercasing.
    if (!forced.isEmpty() && !no.contains(forced))
        return true;
    if (display.platform != QLatin1String("xcb"))
        return false;
    const QStringList &extensions = display.x11Extensions;
    // An empty list, as when the extensions could not be read, keeps OpenGL.
    return !extensions.isEmpty() && !extensions.contains(QLatin1String("DRI3")) &&
           !extensions.contains(QLatin1String("DRI2")) && !extensions.contains(QLatin1String("NV-GLX"));
}

void SoftwareRendering::chooseForThisDisplay()
{
    DisplayInfo display{QGuiApplication::platformName(), {}};
#ifdef SCRIVELA_HAVE_XCB
    if (display.platform == QLatin1String("xcb"))
        display.x11Extensions = x11Extensions();
#endif
    if (preferred(display, QProcessEnvironment::systemEnvironment()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void SoftwareRendering::adaptMaterialStyle(QQmlEngine &engine)
{
    // The interceptor is static so that it outlives the engine, which keeps a pointer to it.
    static SoftwareElevation elevation;
    if (softwareRendererChosen())
        engine.addUrlInterceptor(&elevation);
}
