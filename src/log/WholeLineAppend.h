#pragma once

#include <string>
#include <string_view>

// Appends `rows` (whole lines) to the plain file at `file` (UTF-8) in one unbuffered write,
// closed at once. A last line without its line end (a crash mid-row) is cut back first; a file
// left empty by that, or new, gets `header` in front of the rows. A write that fails is cut back
// to the length before it. Empty on success, else why (with the C library's reason).
std::string AppendWholeLines(const std::string& file, std::string_view header,
                             std::string_view rows);
