#pragma once

#include <QProcessEnvironment>
#include <QStringList>

class QQmlEngine;

// Qt Quick draws through OpenGL unless told otherwise. On a display without direct rendering
// (Xvfb, VNC, a remote X server) Mesa then rasterises on the CPU through LLVM: some 60 MB of
// compiler are loaded and shaders compiled before the first frame. Qt Quick's own software
// renderer draws the same scene without either: the first frame comes in little more than half
// the time, with less than half the memory.
namespace SoftwareRendering {

// What the choice looks at: the windowing platform and, on X11, the extensions of the server.
struct DisplayInfo {
    QString platform;
    QStringList x11Extensions;
};

// True when the software renderer should draw: nobody chose a renderer (QT_QUICK_BACKEND,
// QSG_RHI_BACKEND), and either Mesa is told to render on the CPU (LIBGL_ALWAYS_SOFTWARE) or
// the X server offers no direct rendering: neither DRI3 nor DRI2, nor NVIDIA's own GLX.
[[nodiscard]] bool preferred(const DisplayInfo &display, const QProcessEnvironment &environment);

// Makes that choice for the running application's display. Call once the QGuiApplication
// exists and before the first window is created.
void chooseForThisDisplay();

// Under the software renderer, lets Material's elevated controls draw (see
// SoftwareElevationEffect.qml); under any other renderer, does nothing. Call before loading.
void adaptMaterialStyle(QQmlEngine &engine);

} // namespace SoftwareRendering
