#pragma once

#include <string>
#include <string_view>

// The data of a gzip stream (RFC 1952); empty when it is not one whole, intact stream.
std::string InflateGzip(std::string_view gzip);

// `data` as one gzip stream (RFC 1952), compressed at zlib's default level.
std::string CompressGzip(std::string_view data);
