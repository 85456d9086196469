#include "framework/CWinApp.h"

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}

// Replaces the C++ runtime's default terminate handler, which prints the uncaught exception's
// type to a console this program does not have and links the runtime's symbol demangler in for
// it (about 50 KB). Terminating still aborts.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
