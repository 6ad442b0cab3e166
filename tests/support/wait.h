#pragma once

#include <QtTest>
#include <functional>

// Lets the event loop run until the condition holds (a state's request has been answered);
// fails the test with `what` after the timeout.
#define SCRIVELA_WAIT_FOR(condition, what) QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, 10000), what)
