/*
 * Writes reals as JSON text and reads integers off the front of a text, both through the
 * locale-free `to_chars` and `from_chars`.
 */
#include <DataModel/Core/NumberText.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace VandoralDataModel {
namespace {

std::string realText(double value, int digits) {
    if (std::isnan(value)) return "null";
    if (std::isinf(value)) value = std::copysign(std::numeric_limits<double>::max(), value);

    std::array<char, 32> buffer{};
    char* end = std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::general, digits).ptr;
    std::string text(buffer.data(), end);
    // 5.0 comes out as "5", which would read back as an integer, so it becomes "5.0"; "1e+20" is
    // marked as real by its exponent.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string doubleToJsonText(double value) { return realText(value, std::numeric_limits<double>::max_digits10); }

std::string floatToJsonText(float value) { return realText(value, std::numeric_limits<float>::max_digits10); }

bool takeInteger(std::string_view& text, std::int32_t& number) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    // `from_chars` takes a minus but no plus, so a plus is dropped here. Before a minus it stays,
    // so that "+-5" is refused and not read as -5.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return error == std::errc();
}

}  // namespace VandoralDataModel
