#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace VandoralDataModel {

/// Stands for a text that is only ever compared and may be too long to spell out. Equal texts have equal fingerprints,
/// however they were pieced together; two different ones share theirs with a chance of about one in 2^61.
class Fingerprint {
public:
    /// That of the empty text.
    Fingerprint() = default;

    explicit Fingerprint(std::string_view text) { *this += text; }

    Fingerprint& operator+=(std::string_view text);

    /// Takes constant time.
    Fingerprint& operator+=(const Fingerprint& tail);

    bool isEmpty() const { return *this == Fingerprint(); }

    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;

    /// For `boost::hash`.
    friend std::size_t hash_value(const Fingerprint& fingerprint) { return fingerprint.number_; }

private:
    Fingerprint(std::uint64_t number, std::uint64_t scale) : number_(number), scale_(scale) {}

    // The bytes read as the digits of one number, and the base to the power of their count, both modulo a prime.
    std::uint64_t number_ = 0;
    std::uint64_t scale_ = 1;
};

}  // namespace VandoralDataModel
