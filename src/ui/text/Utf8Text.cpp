/*
 * Converts UTF-8 to GBK by way of wide characters.
 */
#include "ui/text/Utf8Text.h"

#include "framework/Gbk.h"

std::string GbkFromUtf8(std::string_view text) {
    return GbkFromWide(WideFromUtf8(text));
}
