#pragma once
// A step of the program that may wait for a key, the clock or the display:
// a coroutine, so that the program's loops read as they run, wait by wait,
// on a host that can block (the window, the headless host) and on one that
// must give its thread back while it waits (the page, which resumes the
// program from the browser's events). A task starts when it is first
// awaited (or when a host's driver starts it); awaiting it gives what it
// returns once it is done. Destroying a task that waits ends it and every
// task it awaits, each with its locals destroyed: that is how the program
// ends at once (Console::end_program).
//
// Every local of a task is given its value where it is declared: clang 14
// (emscripten's) can keep a local declared without one out of the task's
// frame, and it then reads back as garbage once the task has waited and
// gone on (tests/web/eight_scenarios.cpp runs the cycle's tasks under
// WebAssembly to see that none does).

#include <exception>
#include <optional>
#include <utility>

// The standard's coroutine types. Emscripten's libc++ has them only in
// std::experimental, as the Coroutines TS named them before C++20, which
// its clang takes too.
#if __has_include(<coroutine>)
#include <coroutine>
namespace slingshot::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace slingshot::coro
#else
#include <experimental/coroutine>
namespace slingshot::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace slingshot::coro
#endif

namespace slingshot {

template <typename T = void>
class Task;

namespace task_detail {

// Where one task hands over to another (a task awaited starts; a task done
// lets the one awaiting it go on), the one to go on is put here and resumed
// by run_from's loop: the stack stays as deep as one task's, and no call
// need be a tail call (which WebAssembly has only lately).
inline coro::coroutine_handle<> next;

// Goes on from `from` through every hand-over, until a task waits (Console)
// or the outermost is done.
inline void run_from(coro::coroutine_handle<> from) {
    while (from) {
        from.resume();
        from = std::exchange(next, {});
    }
}

// When a task is done, the task that awaits it goes on.
struct ResumeAwaiting {
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    void await_suspend(coro::coroutine_handle<Promise> done) const noexcept {
        next = done.promise().awaiting;
    }
    void await_resume() const noexcept {}
};

// The same whether or not the code that uses it has exceptions (the page's
// has none, the WebAssembly tests' have): a task is made in one and may be
// awaited in the other.
struct PromiseBase {
    coro::coroutine_handle<> awaiting;
    std::exception_ptr error; // what the task threw, thrown again where it is awaited
    void unhandled_exception() noexcept { error = std::current_exception(); }
    void rethrow() const {
        if (error) std::rethrow_exception(error);
    }
    coro::suspend_always initial_suspend() const noexcept { return {}; }
    ResumeAwaiting final_suspend() const noexcept { return {}; }
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T result() {
        rethrow();
        return std::move(*value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() const noexcept {}
    void result() const { rethrow(); }
};

} // namespace task_detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = task_detail::Promise<T>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    // Awaited: the task runs, and the awaiting one goes on once it is done.
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> awaiting) noexcept {
        handle_.promise().awaiting = awaiting;
        task_detail::next = handle_;
    }
    T await_resume() { return handle_.promise().result(); }

    // For a host's driver, which starts the outermost task and resumes the
    // program wherever it waits (Console).
    coro::coroutine_handle<> start_point() const noexcept { return handle_; }
    bool done() const noexcept { return handle_.done(); }
    T result() { return handle_.promise().result(); }

private:
    friend promise_type;
    explicit Task(coro::coroutine_handle<promise_type> handle) : handle_(handle) {}

    coro::coroutine_handle<promise_type> handle_;
};

namespace task_detail {

template <typename T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(coro::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() {
    return Task<void>(coro::coroutine_handle<Promise<void>>::from_promise(*this));
}

} // namespace task_detail

} // namespace slingshot
