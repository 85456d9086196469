#pragma once

#include <gtest/gtest.h>

#include <string_view>

// Every answer of the server, its own refusals included, carries these header lines.
inline void ExpectSecurityFieldLines(std::string_view answer) {
    for (const std::string_view line :
         {"\r\nContent-Security-Policy: default-src 'self'\r\n",
          "\r\nX-Content-Type-Options: nosniff\r\n", "\r\nReferrer-Policy: no-referrer\r\n"}) {
        EXPECT_NE(answer.find(line), std::string_view::npos) << line << " in " << answer;
    }
}
