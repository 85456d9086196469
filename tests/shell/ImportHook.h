#pragma once

#include <windows.h>

// Points this executable's import of `function` from the system library `library` at
// `replacement` while the hook exists, so that a test can watch the program's calls to the
// platform. Calls made inside the platform itself are not seen.
class ImportHook {
public:
    using Address = void (*)();

    ImportHook(const char* library, const char* function, Address replacement);
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook();

    // False when the executable does not import the function.
    bool Installed() const { return m_slot != nullptr; }
    // The function as imported before the hook.
    template <class Function> Function Original() const {
        return reinterpret_cast<Function>(m_original);
    }

private:
    void Write(Address address);

    Address* m_slot = nullptr;
    Address m_original = nullptr;
};
