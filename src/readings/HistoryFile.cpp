/*
 * Turns a History's buckets into a byte string and reads one back, checking it before any of it is
 * used. The writer appends the header, the latest tick's time, the sensor and bucket counts and
 * each bucket's fields through Put; the reader walks the same order through a Reader whose failure
 * sticks, so a short file fails at its first missing number and the whole read is refused.
 */
#include "readings/HistoryFile.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace {

constexpr std::string_view kHeader = "sorvane-history 1\n";
// A file whose latest tick is older than this, the span the bucket ring keeps, is refused.
constexpr TimeMs kKeptForMs = 24 * 60 * 60 * 1000;

template <typename Number> void Put(std::string& out, Number value) {
    // Casting to the unsigned type keeps a signed value's two's-complement bits, so int64 numbers
    // round-trip through Reader::Get.
    const auto bits = static_cast<std::make_unsigned_t<Number>>(value);
    for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
        out.push_back(static_cast<char>((bits >> (8 * byte)) & 0xFF));
    }
}

// Reads little-endian numbers from the front of a text; once one is missing, every later read
// fails too.
class Reader {
public:
    explicit Reader(std::string_view data) : m_data(data) {}

    template <typename Number> bool Get(Number& value) {
        if (m_data.size() < sizeof(Number)) {
            // Emptying the data and setting the flag make every later read fail as well.
            m_data = {};
            m_failed = true;
            return false;
        }
        std::make_unsigned_t<Number> bits = 0;
        for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
            bits |=
                static_cast<std::make_unsigned_t<Number>>(static_cast<unsigned char>(m_data[byte]))
                << (8 * byte);
        }
        m_data.remove_prefix(sizeof(Number));
        value = static_cast<Number>(bits);
        return true;
    }

    template <typename Number, std::size_t N> bool Get(std::array<Number, N>& values) {
        for (Number& value : values) {
            Get(value);
        }
        // Every element is read even after a failure; the result tells whether all of them, and
        // every earlier read, succeeded.
        return !m_failed;
    }

    bool AtEnd() const { return !m_failed && m_data.empty(); }

private:
    std::string_view m_data;
    bool m_failed = false;
};

template <typename Number, std::size_t N>
void PutAll(std::string& out, const std::array<Number, N>& values) {
    for (const Number value : values) {
        Put(out, value);
    }
}

} // namespace

std::string HistoryFileContent(const History& history) {
    const std::vector<HistoryBucket> buckets = history.Buckets();
    std::string out(kHeader);
    // A history with no tick writes time 0 and no buckets, which ReadHistoryFile refuses for any
    // `now` more than a day past 0.
    Put(out, history.Latest().value_or(0));
    Put(out, static_cast<std::uint8_t>(kSensorCount));
    Put(out, static_cast<std::uint32_t>(buckets.size()));
    for (const HistoryBucket& bucket : buckets) {
        Put(out, bucket.number);
        PutAll(out, bucket.min);
        PutAll(out, bucket.mean);
        PutAll(out, bucket.max);
        PutAll(out, bucket.count);
    }
    return out;
}

std::optional<KeptHistory> ReadHistoryFile(std::string_view content, TimeMs now) {
    if (!content.starts_with(kHeader)) {
        return std::nullopt;
    }
    Reader reader(content.substr(kHeader.size()));
    KeptHistory kept{};
    std::uint8_t sensors = 0;
    std::uint32_t count = 0;
    if (!reader.Get(kept.latest) || !reader.Get(sensors) || !reader.Get(count) ||
        sensors != kSensorCount || kept.latest > now || now - kept.latest > kKeptForMs) {
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        HistoryBucket bucket;
        if (!reader.Get(bucket.number) || !reader.Get(bucket.min) || !reader.Get(bucket.mean) ||
            !reader.Get(bucket.max) || !reader.Get(bucket.count)) {
            return std::nullopt;
        }
        kept.buckets.push_back(bucket);
    }
    // Trailing bytes after the last bucket also refuse the file; bucket numbers are not checked
    // here, and Restore leaves out any outside its day.
    if (!reader.AtEnd()) {
        return std::nullopt;
    }
    return kept;
}
