#include "paint/BannerInk.h"
#include "paint/BannerPicture.h"

namespace {

// On the heap: the program file carries only the ink.
const std::vector<std::uint32_t> kTable =
    ScrambleBannerPicture(BannerInk(), kBannerKey, kBannerColumns, kBannerStride);

} // namespace

extern const std::uint32_t* const g_dwBannerPixels = kTable.data();
