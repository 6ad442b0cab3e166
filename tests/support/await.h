#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

// Runs a task to its end inside a test and hands back its value, or rethrows its exception.
// (QCoro::waitFor alone hangs forever when the task throws.)
template<typename T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr &error) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (...) {
            error = std::current_exception();
            co_return std::nullopt;
        }
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void await(QCoro::Task<> task)
{
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<> inner, std::exception_ptr &error) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
}
