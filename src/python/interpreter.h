#pragma once
// The way into the host's interpreter from C++, on any thread, and out of it for long waits.
//
// The host's Python ends a thread that takes the interpreter lock while the interpreter finalizes,
// by unwinding it through whatever C++ code it runs. So once the host begins to shut down (its
// exit handlers run), no thread but the main thread enters Python again: the module's exit hook
// closes the way in, stops the download workers, and waits, for a short bounded time, until every
// other thread has left Python.

#include <pybind11/pybind11.h>

#include <optional>

namespace toklo::py {

// Holds the interpreter lock for the current scope. On a thread other than the main thread it
// fails with a toklo::Error once the host shuts down; the caller's work then ends without Python.
class PythonLock {
public:
    PythonLock();
    ~PythonLock();
    PythonLock(const PythonLock&) = delete;
    PythonLock& operator=(const PythonLock&) = delete;

private:
    std::optional<pybind11::gil_scoped_acquire> gil_;
    bool counted_ = false;
};

// Whether this thread may take the interpreter lock now: the interpreter runs and is not
// finalizing, and the host is not shutting down (the main thread may still, until finalization).
bool python_callable();

// Runs call without the interpreter lock when the calling thread holds it, so the host's other
// threads go on meanwhile. A thread that comes back while the host shuts down never enters
// Python again: it waits for the process to end.
void run_without_lock(void (*call)(void*), void* context);

// Records the main thread and registers the exit hook with the host's atexit.
void install_exit_hook();

// What the exit hook runs, with the interpreter lock, when a thread stays inside Python: it should
// end the waits that keep threads there (a download stuck in a read).
void set_exit_interruption(void (*interrupt)());

// Drops a reference without the interpreter lock's risks: released normally while Python may be
// called, left alone once the interpreter is going (the process ends right after).
void drop(pybind11::object& object) noexcept;

}  // namespace toklo::py
