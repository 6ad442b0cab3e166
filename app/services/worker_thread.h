#pragma once

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <utility>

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
        try {
            promise->addResult(work());
        } catch (...) {
            // An answer that breaks a reading rule reaches the awaiting coroutine as itself.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Frees `value` on the shared thread pool: tens of thousands of records take longer to free than
// a frame lasts.
template<typename T>
void freeOnWorkerThread(T value)
{
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { const T freed = std::move(value); });
}
