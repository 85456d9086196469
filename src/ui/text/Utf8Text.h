#pragma once

#include "platform/win/CodePageText.h"

// The program's own texts are GBK. What GBK can hold of the UTF-8 `text`; a character outside it
// becomes '?'.
std::string GbkFromUtf8(std::string_view text);
