#include <DataModel/Platform/ClassicNumbers.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace VandoralDataModel {
namespace {

locale_t classicLocale() {
    // The C library keeps the locale "C" ready-made, so this takes no memory and does not fail in practice.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
}

}  // namespace

// A null locale asks for the thread's current one and changes nothing, so a missing classic locale leaves all as it
// was.
ClassicNumbers::ClassicNumbers() : outside_(uselocale(classicLocale())) {}

ClassicNumbers::~ClassicNumbers() {
    if (outside_ != locale_t{}) uselocale(outside_);
}

std::optional<double> classicReal(std::string_view text) {
    const std::string terminated(text);
    if (const locale_t classic = classicLocale(); classic != locale_t{}) {
        char* end = nullptr;
        const double number = strtod_l(terminated.c_str(), &end, classic);
        if (end == terminated.c_str() || end != terminated.c_str() + terminated.size()) return std::nullopt;
        return number;
    }
    // Without it, only those in the range of a double are read.
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

}  // namespace VandoralDataModel
