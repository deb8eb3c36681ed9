/*
 * Converts values between the host's internal units and units described by a numerator, a
 * denominator and an offset. Simple units are shared instances, one for each scale. A compound
 * unit multiplies their scales into its own, and the inherited conversions then work on the
 * product.
 */
#include <host/Units/Units.h>

#include <array>
#include <map>
#include <mutex>

namespace Pl::Units {
namespace {

// Whichever of the two quotients is at least 1 is exact for powers of ten, which leaves a single rounding.
double scaled(double value, double numerator, double denominator) {
    // For 2.5 cm in millimetres the scale is 0.1 / 1, so this multiplies by 1 / 0.1 = 10 and gives
    // 25.
    return numerator >= denominator ? value * (numerator / denominator) : value / (denominator / numerator);
}

}  // namespace

double Unit::toThisUnit(double internalValue) const {
    return scaled(internalValue - scale_.offset, scale_.denominator, scale_.numerator);
}

double Unit::toInternal(double value) const {
    return scaled(value, scale_.numerator, scale_.denominator) + scale_.offset;
}

const SimpleUnit* SimpleUnit::instance(const Scale& scale) {
    static std::mutex guard;
    static std::map<std::array<double, 3>, SimpleUnit> instances;
    const std::lock_guard lock(guard);
    // Map entries never move, so the pointer stays valid, and equal scales give the same pointer.
    return &instances.try_emplace({scale.numerator, scale.denominator, scale.offset}, SimpleUnit(scale)).first->second;
}

void ComplexUnit::addToNumerator(const SimpleUnit* unit) { multiplyBy(unit->scale_); }

void ComplexUnit::addToDenominator(const SimpleUnit* unit) {
    multiplyBy({unit->scale_.denominator, unit->scale_.numerator});
}

void ComplexUnit::multiplyBy(const Scale& factor) {
    scale_.numerator *= factor.numerator;
    scale_.denominator *= factor.denominator;
    // Only the first factor can bring an offset; a second one clears it.
    scale_.offset = isPlainNumber_ ? factor.offset : 0.0;
    isPlainNumber_ = false;
}

}  // namespace Pl::Units
