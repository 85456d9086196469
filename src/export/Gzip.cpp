/*
 * Wraps zlib for whole gzip streams in memory. InflateGzip grows its output one chunk at a time
 * until inflate stops returning Z_OK. It keeps the result only if the stream ended with every
 * input byte used. CompressGzip sizes its output once with deflateBound and finishes in a single
 * deflate call. Each returns an empty string on any failure.
 */
#include "export/Gzip.h"

#include <zlib.h>

namespace {

// zlib's window bits, plus 16 for the gzip wrapper.
constexpr int kGzipWindowBits = MAX_WBITS + 16;
constexpr std::size_t kChunk = 16 * 1024;
// zlib's default memory level (deflateInit's).
constexpr int kMemoryLevel = 8;

} // namespace

std::string InflateGzip(std::string_view gzip) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        return {};
    }
    // zlib's next_in is not const, though inflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    std::string data;
    int status = Z_OK;
    // A stream cut short ends the loop with Z_BUF_ERROR or another error, never Z_STREAM_END, so
    // the data is discarded.
    while (status == Z_OK) {
        const std::size_t done = data.size();
        data.resize(done + kChunk);
        stream.next_out = reinterpret_cast<Bytef*>(data.data() + done);
        stream.avail_out = static_cast<uInt>(kChunk);
        status = inflate(&stream, Z_NO_FLUSH);
        // Trims the part of the chunk that inflate did not fill.
        data.resize(done + kChunk - stream.avail_out);
    }
    // Bytes left after the end of the stream also make the result empty.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? data : std::string();
}

std::string CompressGzip(std::string_view data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound gives room for the whole output, so one Z_FINISH call can end the stream.
    std::string gzip(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(gzip.data());
    stream.avail_out = static_cast<uInt>(gzip.size());
    const int status = deflate(&stream, Z_FINISH);
    gzip.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? gzip : std::string();
}
