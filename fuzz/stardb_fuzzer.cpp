// Reads arbitrary bytes as a star database. Whatever the bytes, the reader keeps at most
// the largest database's worth of stars, each one storable, and never reads past the data.
#include "assets/StarDatabase.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<StarDatabase::Star> stars;
    const StarDatabase::Status status = StarDatabase::Parse(data, size, stars);
    if (stars.size() > StarDatabase::kMaxStars) std::abort();
    if (status != StarDatabase::Status::VALID && status != StarDatabase::Status::BAD_RECORD && !stars.empty())
        std::abort();
    for (const StarDatabase::Star& star : stars) {
        if (!StarDatabase::IsValid(star)) std::abort();
    }
    return 0;
}
