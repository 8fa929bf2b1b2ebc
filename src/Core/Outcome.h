#pragma once

#include "APIError.h"

#include <QCoroTask>

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <optional>
#include <utility>

/**
 * What an awaited call ended with: its value, or what it threw. The one way a coroutine catches a call's
 * failure: it awaits settle(call), checks that what it works for still lives, and only then looks at the
 * outcome (a cancellation ends silently, any other error is reported).
 */
template<typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    [[nodiscard]] bool cancelled() const { return APIError::isCancellation(error); }
};

template<> struct Outcome<void> {
    std::exception_ptr error;

    [[nodiscard]] bool cancelled() const { return APIError::isCancellation(error); }
};

/// Awaits the task and catches what it throws.
template<typename T> QCoro::Task<Outcome<T>> settle(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

namespace outcome_detail {
template<typename> struct TaskValue;
template<typename T> struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
} // namespace outcome_detail

/// Makes the call and awaits it, catching what either throws: a call that fails before it gives a task is
/// an outcome too.
template<typename Fn>
requires std::invocable<Fn &> QCoro::Task<Outcome<typename outcome_detail::TaskValue<std::invoke_result_t<Fn &>>::type>>
settle(Fn call)
{
    using T = typename outcome_detail::TaskValue<std::invoke_result_t<Fn &>>::type;
    std::optional<QCoro::Task<T>> task;
    try {
        task.emplace(call());
    } catch (...) {
        Outcome<T> outcome;
        outcome.error = std::current_exception();
        co_return outcome;
    }
    co_return co_await settle(std::move(*task));
}
