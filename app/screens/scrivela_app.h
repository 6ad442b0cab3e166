#pragma once

#include <QStringList>

class QGuiApplication;

// The application object: fixes title, style and locale, chooses the backend and opens the
// window whose first screen is the splash screen.
class ScrivelaApp {
public:
    // Runs the event loop and answers the process's exit code. Besides `--server URL`, the
    // command line accepts `--screenshot FILE [--screenshot-page NAME]`: once the named page
    // (by default the first page after the splash screen) is shown, the window is written to
    // FILE as PNG and the application quits; it fails when the page never shows.
    static int run(QGuiApplication &app);
};
