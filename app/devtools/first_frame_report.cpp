#include "devtools/first_frame_report.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds since this process was started by the kernel (to within one clock tick).
double millisecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold spaces; the start
    // time is field 22 of the whole line, the 20th after the name.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 20; ++i)
        fields >> field;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double startedMs = std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - startedMs;
}

// --bench-first-frame: once a frame in which the root stack shows the login page has been
// swapped, prints one line and quits. The page is looked at while the scene is synchronised
// (the GUI thread waits then), the time is taken when that frame's swap is signalled.
} // namespace

namespace FirstFrameReport {

void watch(QQuickWindow *window)
{
    auto loginInFrame = std::make_shared<std::atomic<bool>>(false);
    auto reported = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [window, loginInFrame] {
            const QQuickItem *stack = window->findChild<QQuickItem *>(QStringLiteral("rootStack"));
            const QQuickItem *page = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
            if (page && page->objectName() == QStringLiteral("login"))
                loginInFrame->store(true);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [loginInFrame, reported] {
            if (!loginInFrame->load() || reported->exchange(true))
                return;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("first-login-frame ms-since-start=%.1f monotonic-ns=%lld peak-rss-kib=%ld\n",
                        millisecondsSinceProcessStart(),
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, usage.ru_maxrss);
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace FirstFrameReport
