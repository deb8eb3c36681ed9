/*
 * Turns JSON values into text, reusing a large text when the same value, or one with equal text,
 * comes again.
 */
#include <DataModel/Serialization/LargeJsonTexts.h>

#include <DataModel/Core/JsonText.h>

namespace VandoralDataModel {
namespace {

constexpr std::size_t kLargeText = std::size_t{64} * 1024;
constexpr std::size_t kMostKept = 4;

}  // namespace

std::string_view LargeJsonTexts::textOf(const VandoralJson& value) {
    for (const Written& written : large_) {
        if (written.value == &value.current() || haveSameText(*written.value, value.current())) return written.text;
    }
    last_ = value.toText(1);
    // A text of 65536 bytes is kept, one of 65535 is not; after four, further ones stay in
    // `last_`, which the next conversion overwrites.
    if (last_.size() < kLargeText || large_.size() == kMostKept) return last_;
    return large_.emplace_back(Written{&value.current(), std::move(last_)}).text;
}

}  // namespace VandoralDataModel
