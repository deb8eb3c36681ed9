#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// None of these depends on a locale.

namespace VandoralDataModel {

/// With 17 and 9 significant digits, which read back exactly, and never looking like an integer. JSON has no words for
/// the rest: not-a-number is "null", and an infinity is the largest double of its sign.
std::string doubleToJsonText(double value);
std::string floatToJsonText(float value);

/// Takes white space, a sign and decimal digits off the front of `text`. False, with `number` as it was, if there is no
/// digit or the number does not fit.
bool takeInteger(std::string_view& text, std::int32_t& number);

/// Equality under which not-a-number equals itself.
inline bool areSameNumber(double a, double b) { return a == b || (a != a && b != b); }

}  // namespace VandoralDataModel
