#pragma once

#include <string_view>

// The English of a text the window program shows in Chinese (both GBK): the dialogs' and menus'
// texts, the messages and the pieces that messages are made of. Null for a text it does not know.
const char* EnglishText(std::string_view chinese);
