#pragma once

#include <QStringList>
#include <optional>

class QGuiApplication;

// The application object: fixes title, style and locale, chooses the backend and opens the
// window whose first screen is the splash screen.
class ScrivelaApp {
public:
    // `--help` and `--version` are answered here, before a GUI application exists: they are
    // only text and must work without a display. The exit code when one of them was asked
    // for; nothing when the window is to open.
    [[nodiscard]] static std::optional<int> answerWithoutWindow(int &argc, char **argv);
    // Runs the event loop and answers the process's exit code. Besides `--server URL`, the
    // command line accepts `--screenshot FILE --screenshot-page NAME [--login-as EMAIL]
    // [--window-size WxH]`: the window is driven to that page, written to FILE as PNG, and the
    // application quits, non-zero when the page cannot be reached. `--bench-first-frame` prints
    // the time from the process start to the first frame of the login page and the peak memory
    // until then, and quits (bench/bench_all.py).
    static int run(QGuiApplication &app);
};
