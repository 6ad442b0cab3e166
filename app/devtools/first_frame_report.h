#pragma once

class QQuickWindow;

// --bench-first-frame: how long the application takes to show its login page, for the benchmarks.
namespace FirstFrameReport {

// Once a frame in which the root stack shows the login page has been swapped, prints the time
// since the process started and its peak memory on one line, and quits.
void watch(QQuickWindow *window);

} // namespace FirstFrameReport
