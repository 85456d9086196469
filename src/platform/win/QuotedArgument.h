#pragma once

#include <string>

// One argument of a command line, quoted where it needs it so that the C runtime's parser (and
// CommandLineToArgvW) reads it back as it was.
std::wstring QuotedArgument(const std::wstring& argument);
