#pragma once

#include <string>
#include <vector>

// The command line the service control manager starts: the program's path always in quotes (an
// unquoted path with spaces lets a program placed at "C:\Program.exe" run instead), then each
// argument quoted where it needs it, so that CommandLineToArgvW gives the arguments back.
std::wstring ServiceCommandLine(const std::wstring& program,
                                const std::vector<std::wstring>& arguments);
