// Qt Quick's software renderer: when the application chooses it, and Material's elevated
// controls still drawn under it.
#include "platform/software_rendering.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

// Links in the QML plugin statically, so that the QML module its types come from can be found
// through the qrc:/qt/qml import path below.
Q_IMPORT_QML_PLUGIN(ScrivelaPlugin)

using SoftwareRendering::DisplayInfo;

namespace {

// What Xvfb (and VNC servers) offer: GLX, but no direct rendering.
const QStringList virtualServer{"BIG-REQUESTS", "Composite", "GLX", "MIT-SHM", "Present", "RANDR", "RENDER", "XFIXES"};

// Takes the list by value, so each row gets its own copy with one more extension and the shared
// virtualServer list is left unchanged.
QStringList with(QStringList extensions, const QString &extra)
{
    extensions.append(extra);
    return extensions;
}

// Starts from an empty environment rather than the process's own, so no row depends on the
// variables of the machine running it. Each assignment splits at its first '=', so
// "LIBGL_ALWAYS_SOFTWARE=1" gives the key LIBGL_ALWAYS_SOFTWARE and the value 1.
QProcessEnvironment environment(const QStringList &assignments)
{
    QProcessEnvironment result;
    for (const QString &assignment : assignments)
        result.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return result;
}

// Compares red, green and blue within 2 levels each and ignores alpha. For example, 0x3F against
// 0x41 matches, but 0x3F against 0x42 does not.
bool sameColour(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

} // namespace

class SoftwareRenderingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before any window exists. The style and graphics API only take effect if they are set
    // before the first QQuickWindow is created.
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // Each row gives a platform name, the X extensions the display reports, environment
    // assignments, and whether software rendering should be chosen.
    void preferred_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("software");

        QTest::newRow("X server without direct rendering") << "xcb" << virtualServer << QStringList() << true;
        QTest::newRow("DRI3") << "xcb" << with(virtualServer, "DRI3") << QStringList() << false;
        QTest::newRow("DRI2 only") << "xcb" << with(virtualServer, "DRI2") << QStringList() << false;
        QTest::newRow("NVIDIA's GLX") << "xcb" << with(virtualServer, "NV-GLX") << QStringList() << false;
        QTest::newRow("extensions unknown") << "xcb" << QStringList() << QStringList() << false;
        QTest::newRow("Wayland") << "wayland" << QStringList() << QStringList() << false;
        QTest::newRow("Mesa told to render on the CPU")
            << "wayland" << QStringList() << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << true;
        // A value of 0 does not bring back hardware rendering when the server offers no direct
        // rendering, so software is still expected here.
        QTest::newRow("Mesa told not to, without direct rendering")
            << "xcb" << virtualServer << QStringList{"LIBGL_ALWAYS_SOFTWARE=0"} << true;
        QTest::newRow("Mesa told not to, in words")
            << "xcb" << with(virtualServer, "DRI3") << QStringList{"LIBGL_ALWAYS_SOFTWARE=False"} << false;
        QTest::newRow("Mesa told to, in words")
            << "xcb" << with(virtualServer, "DRI3") << QStringList{"LIBGL_ALWAYS_SOFTWARE=yes"} << true;
        // This row and the next check that naming a backend or graphics API through these
        // variables leaves the choice to Qt, even on a server without direct rendering.
        QTest::newRow("a renderer chosen by name")
            << "xcb" << virtualServer << QStringList{"QT_QUICK_BACKEND=rhi"} << false;
        QTest::newRow("a graphics API chosen by name")
            << "xcb" << virtualServer << QStringList{"QSG_RHI_BACKEND=opengl"} << false;
    }

    void preferred()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, extensions);
        QFETCH(QStringList, variables);
        QFETCH(bool, software);
        // The display and environment are passed in explicitly, so the answer depends only on the
        // row.
        QCOMPARE(SoftwareRendering::preferred(DisplayInfo{platform, extensions}, environment(variables)), software);
    }

    // A raised button and a pane with elevation are drawn only through Material's elevation
    // effect; under the software renderer they are drawn by the stand-in, with a shadow below
    // the pane. A pane without elevation casts none.
    void elevatedControlsAreDrawn()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Applied to this engine before the component is created, so the QML below is built with
        // the adapted style.
        SoftwareRendering::adaptMaterialStyle(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Controls.Material
            ApplicationWindow {
                width: 400; height: 320; visible: true
                Material.theme: Material.Light
                Button { objectName: "button"; x: 40; y: 30; width: 160; text: "OK"; Material.background: "#3F51B5" }
                Pane { objectName: "raised"; x: 40; y: 110; width: 300; height: 60; Material.elevation: 8
                       Material.background: "#C8E6C9" }
                Pane { objectName: "flat"; x: 40; y: 220; width: 300; height: 60; Material.background: "#C8E6C9" }
            }
        )",
                          QUrl::fromLocalFile(QStringLiteral("/elevation.qml")));
        // Declared after the engine, so the window is destroyed before the engine it was created
        // by.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        // Waiting for exposure and then for polishing lets layouts settle before the grab. The
        // check that follows confirms the software renderer is really in use, since otherwise the
        // pixels would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

        const QImage image = window->grabWindow();
        // (380, 10) lies right of the button (which ends at x 200) and above both panes, so it
        // samples the bare window background.
        const QRgb ground = image.pixel(380, 10);
        // The pixel at (x, y) from an item's top left corner; y may lie below the item.
        const auto at = [&](const char *name, qreal x, qreal y) {
            const auto *item = window->findChild<QQuickItem *>(QLatin1String(name));
            return image.pixel(item->mapToScene(QPointF(x, y)).toPoint());
        };
        QVERIFY2(sameColour(at("button", 8, 20), qRgb(0x3F, 0x51, 0xB5)), "the raised button has no background");
        QVERIFY2(sameColour(at("raised", 8, 8), qRgb(0xC8, 0xE6, 0xC9)), "the raised pane has no background");
        QVERIFY2(sameColour(at("flat", 8, 8), qRgb(0xC8, 0xE6, 0xC9)), "the flat pane has no background");
        // (150, 63) is 3 pixels below the bottom edge of the 60-pixel-high pane, at scene point
        // (190, 173). A shadow there must be more than 4 grey levels darker than the background.
        QVERIFY2(qGray(at("raised", 150, 63)) < qGray(ground) - 4, "the raised pane casts no shadow");
        // The same offset below the flat pane, at scene point (190, 283), must match the
        // background.
        QVERIFY2(sameColour(at("flat", 150, 63), ground), "the flat pane casts a shadow");
    }
};

QTEST_MAIN(SoftwareRenderingTest)
#include "software_rendering_test.moc"
