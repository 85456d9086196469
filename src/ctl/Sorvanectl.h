#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs one sorvanectl command line (the arguments after the program name, UTF-8), printing to
// `out` and `err`; returns the exit code.
int RunSorvanectl(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
