#include <DataModel/Comparison/Fingerprint.h>

#include <array>

namespace VandoralDataModel {
namespace {

__extension__ using Wide = unsigned __int128;

constexpr int kPrimeBits = 61;
constexpr std::uint64_t kPrime = (std::uint64_t{1} << kPrimeBits) - 1;

// A primitive root of the prime, so that its powers do not repeat early.
constexpr std::uint64_t kBase = 0x1C40587401C8F374;

/// The remainder of a number below the square of the prime.
constexpr std::uint64_t reduced(Wide number) {
    const auto sum = static_cast<std::uint64_t>((number & kPrime) + (number >> kPrimeBits));
    return sum >= kPrime ? sum - kPrime : sum;
}

// With the powers at hand, the bytes of a block need only one reduction between them.
constexpr std::size_t kBlockSize = 64;
constexpr auto kPowers = [] {
    std::array<std::uint64_t, kBlockSize + 1> powers{1};
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = reduced(Wide{powers[i - 1]} * kBase);
    return powers;
}();

}  // namespace

Fingerprint& Fingerprint::operator+=(std::string_view text) {
    for (std::size_t start = 0; start < text.size(); start += kBlockSize) {
        const std::string_view block = text.substr(start, kBlockSize);
        Wide number = 0;
        std::size_t place = block.size();
        for (const unsigned char digit : block) number += Wide{kPowers[--place]} * digit;
        *this += Fingerprint(reduced(number), kPowers[block.size()]);
    }
    return *this;
}

Fingerprint& Fingerprint::operator+=(const Fingerprint& tail) {
    number_ = reduced(Wide{number_} * tail.scale_ + tail.number_);
    scale_ = reduced(Wide{scale_} * tail.scale_);
    return *this;
}

}  // namespace VandoralDataModel
