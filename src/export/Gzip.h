#pragma once

#include <string>
#include <string_view>

// The data of a gzip stream (RFC 1952); empty when it is not one whole, intact stream.
std::string InflateGzip(std::string_view gzip);
