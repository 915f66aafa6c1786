#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace zarn {

// Runs `fn` on the thread of `context` (the GUI thread) and answers its result.
//
// Called from another thread, the caller waits in a nested event loop of its own: events posted
// to the caller's thread meanwhile are still delivered, so that a worker showing a dialog this
// way still receives (and may turn away) the commands that arrive while the dialog is open.
// Called on the context's own thread, `fn` simply runs.
//
// Should the caller's thread be told to quit while it waits, the wait ends and the result is a
// default-constructed value.
template <typename F> auto runOnGuiThread(QObject* context, F fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (QThread::currentThread() == context->thread())
        return fn();

    struct Call {
        std::mutex mutex;
        QObject* waiter = nullptr; // the caller's loop; cleared before the loop goes away
        bool done = false;
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    };
    auto call = std::make_shared<Call>();
    QEventLoop loop;
    call->waiter = &loop;

    QMetaObject::invokeMethod(
        context,
        [call, fn = std::move(fn)]() mutable {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                call->result.emplace(fn());
            std::lock_guard lock(call->mutex);
            call->done = true;
            if (call->waiter)
                QMetaObject::invokeMethod(
                    call->waiter, [w = call->waiter] { static_cast<QEventLoop*>(w)->quit(); },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);

    for (;;) {
        {
            std::lock_guard lock(call->mutex);
            if (call->done)
                break;
        }
        if (loop.exec() < 0)
            break; // the thread is quitting
    }
    {
        std::lock_guard lock(call->mutex);
        call->waiter = nullptr;
    }
    if constexpr (!std::is_void_v<R>) {
        std::lock_guard lock(call->mutex);
        return call->result ? std::move(*call->result) : R{};
    }
}

// Runs `fn` on the context's thread while the caller blocks without taking any events: for
// short calls on the GUI's windows (list rows, button states) that must not let another command
// run in between. The GUI thread never waits for the caller, so this cannot deadlock.
template <typename F> auto callOnGuiThread(QObject* context, F fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (QThread::currentThread() == context->thread())
        return fn();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(context, std::move(fn), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(
            context, [&result, &fn] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

} // namespace zarn
