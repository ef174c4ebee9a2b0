#include "python/interpreter.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/errors.h"
#include "core/lifetime.h"

namespace toklo::py {

namespace pyb = pybind11;

namespace {

// Threads other than the main thread that are inside Python through PythonLock or on their way
// back from run_without_lock.
std::atomic<int> inside{0};
std::atomic<bool> closing{false};
std::thread::id main_thread;
void (*interruption)() = nullptr;

// _Py_IsFinalizing is private in Python 3.11 (public as Py_IsFinalizing from 3.13), but it is the
// one way to ask without the interpreter lock: sys.is_finalizing() needs the lock that this
// answer decides whether to take.
bool interpreter_running() { return Py_IsInitialized() && !_Py_IsFinalizing(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread; }

// Counts the calling thread in, unless the host shuts down. Counting first and looking second
// means the exit hook, which closes first and counts second, never misses a thread.
bool enter() {
    inside.fetch_add(1);
    if (closing.load() || !interpreter_running()) {
        inside.fetch_sub(1);
        return false;
    }
    return true;
}

void leave() { inside.fetch_sub(1); }

[[noreturn]] void wait_for_process_end() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Waits until no other thread is inside Python, for at most timeout.
bool wait_until_alone(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (inside.load() > 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs at the host's exit, before the interpreter finalizes: no other thread enters Python from
// now on; running downloads are stopped and threads inside Python are given a short time to leave.
void on_exit() {
    closing.store(true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool alone = false;
        {
            pyb::gil_scoped_release release;
            stop_all_workers(1000);
            alone = wait_until_alone(std::chrono::milliseconds(1000));
        }
        if (alone)
            return;
        if (interruption && attempt == 0)
            interruption();
    }
    std::fprintf(stderr, "toklo: a download was still inside Python when Nuke exited\n");
}

}  // namespace

PythonLock::PythonLock() {
    if (on_main_thread()) {
        if (!interpreter_running())
            fail(ErrorKind::Runtime, QStringLiteral("the interpreter has ended"));
    } else {
        if (!enter())
            fail(ErrorKind::Runtime, QStringLiteral("Nuke is shutting down"));
        counted_ = true;
    }
    gil_.emplace();
}

PythonLock::~PythonLock() {
    gil_.reset();
    if (counted_)
        leave();
}

bool python_callable() {
    if (!interpreter_running())
        return false;
    return on_main_thread() || !closing.load();
}

void run_without_lock(void (*call)(void*), void* context) {
    if (!Py_IsInitialized() || !PyGILState_Check()) {
        call(context);
        return;
    }
    PyThreadState* state = PyEval_SaveThread();
    auto come_back = [state] {
        if (on_main_thread()) {
            PyEval_RestoreThread(state);
            return;
        }
        if (!enter())
            wait_for_process_end();
        PyEval_RestoreThread(state);
        leave();
    };
    try {
        call(context);
    } catch (...) {
        come_back();
        throw;
    }
    come_back();
}

void install_exit_hook() {
    main_thread = std::this_thread::get_id();
    pyb::module_::import("atexit").attr("register")(pyb::cpp_function(&on_exit));
}

void set_exit_interruption(void (*interrupt)()) { interruption = interrupt; }

void drop(pyb::object& object) noexcept {
    if (!object)
        return;
    try {
        PythonLock lock;
        object = pyb::object();
    } catch (...) {
        object.release();  // the interpreter is going; the reference goes with it
    }
}

}  // namespace toklo::py
