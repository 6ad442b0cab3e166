#pragma once

// What the list benchmarks share: the statistics of a set of timings, and the timing of a
// search typed letter by letter into a list screen and erased again.
#include "mechanisms/list_screen_state.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cstdio>

struct Stats {
    double medianMs;
    double p95Ms;
    double maxMs;
    double meanMs;
};

inline Stats statsOf(QList<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    double sum = 0;
    for (qint64 n : nanoseconds)
        sum += double(n);
    const auto ms = [](qint64 n) { return double(n) / 1e6; };
    return {ms(nanoseconds.at(nanoseconds.size() / 2)), ms(nanoseconds.at(nanoseconds.size() * 95 / 100)),
            ms(nanoseconds.constLast()), sum / double(nanoseconds.size()) / 1e6};
}

// Types each search into the state's search field letter by letter and erases it letter by
// letter, `rounds` times; prints a row per search and answers the figures of every keystroke.
inline Stats timeKeystrokes(ListScreenState &state, const QStringList &searches, int rounds)
{
    QElapsedTimer timer;
    std::printf("%-16s %10s %10s %10s %10s %8s\n", "search", "median ms", "p95 ms", "max ms", "mean ms", "shown");
    QList<qint64> all;
    for (const QString &search : searches) {
        QList<qint64> times;
        int shown = 0;
        for (int round = 0; round < rounds; ++round) {
            QStringList keystrokes;
            for (qsizetype n = 1; n <= search.size(); ++n)
                keystrokes.append(search.left(n));
            for (qsizetype n = search.size() - 1; n >= 0; --n)
                keystrokes.append(search.left(n));
            for (const QString &text : std::as_const(keystrokes)) {
                timer.restart();
                state.setCautare(text);
                times.append(timer.nsecsElapsed());
                if (text == search)
                    shown = state.cards().rowCount();
            }
        }
        all += times;
        const Stats s = statsOf(times);
        // Padded as text: printf counts the bytes of "ță", not its letters.
        std::printf("%s %10.2f %10.2f %10.2f %10.2f %8d\n", qPrintable(search.leftJustified(16)), s.medianMs, s.p95Ms,
                    s.maxMs, s.meanMs, shown);
    }
    const Stats s = statsOf(all);
    std::printf("%-16s %10.2f %10.2f %10.2f %10.2f\n", "every keystroke", s.medianMs, s.p95Ms, s.maxMs, s.meanMs);
    return s;
}
