// scrivela-render: renders contracts, PVs and letters to PDF and Word files with the
// application's own document engine, without a window.

#include "models/app_error.h"
#include "render/render_job.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Fonts and the PDF writer need a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (QGuiApplication::arguments().contains(QStringLiteral("--help"))) {
        out << RenderJob::usage();
        return 0;
    }
    RenderJob job;
    try {
        job = RenderJob::fromArguments(QGuiApplication::arguments());
    } catch (const AppError &error) {
        err << "scrivela-render: " << error.text() << "\n\n" << RenderJob::usage();
        return 2;
    }
    try {
        for (const QString &line : job.run())
            out << line << '\n';
    } catch (const AppError &error) {
        err << "scrivela-render: " << error.text() << '\n';
        return 1;
    }
    return 0;
}
