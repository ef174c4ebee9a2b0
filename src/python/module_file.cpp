/*
 * Asks the system's loader which file contains a function of this module and stores that path in
 * the platform's module_file; a failed lookup stores an empty string.
 */
#include "python/module_file.h"

#include <QString>
#include <iterator>

#include "core/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace toklo::py {

namespace {

// Any address inside the module serves to ask the loader which file holds it.
void anchor() {}

QString loaded_file() {
#ifdef _WIN32
    HMODULE handle = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &handle))
        return QString();
    wchar_t path[32768];
    const DWORD size = GetModuleFileNameW(handle, path, static_cast<DWORD>(std::size(path)));
    // A path that does not fit is cut and reported as the full buffer size, 32768, so only smaller
    // sizes stand for whole paths.
    if (size == 0 || size >= std::size(path))
        return QString();
    return QString::fromWCharArray(path, static_cast<int>(size));
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&anchor), &info) || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
#endif
}

}  // namespace

void find_module_file() { platform().module_file = loaded_file(); }

}  // namespace toklo::py
