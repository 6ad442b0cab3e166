#pragma once

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>

// Starts `work` on the shared thread pool; a coroutine that awaits the answer resumes on its
// own thread, so that long work (writing a 200-page document) never stops the window from
// drawing. `work` must own everything it reads: the screen that started it may be gone by the
// time it ends. Make the work outside any coroutine: g++ 12 destroys a lambda's capture that is
// initialised from a temporary twice when the lambda is written inside one.
template<typename T, typename Work>
QFuture<T> startOnWorkerThread(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->start();
        promise->addResult(work());
        promise->finish();
    });
    return future;
}
