/*
 * Entry points that collect the arguments after the program name as UTF-8 strings and hand them,
 * with stdout and stderr, to RunSorvanectl.
 */
#include "ctl/Sorvanectl.h"

#ifdef _WIN32
#include <windows.h>

// Arguments arrive as UTF-16 and leave as UTF-8; the console shows UTF-8.
int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // A length of -1 makes the count include the terminating null, hence size - 1 characters.
        // A failed conversion gives 0 and leaves the argument empty.
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? size - 1 : 0, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    return RunSorvanectl(arguments, stdout, stderr);
}
#else
int main(int argc, char** argv) {
    // Arguments are passed on as the bytes the system gave.
    return RunSorvanectl(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
#endif
