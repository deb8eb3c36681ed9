#pragma once

/// The host's internal units are the centimetre, kilogram, second, radian and kelvin, and what follows from them: a
/// force of 1 is 0.01 N, a pressure of 1 is 100 Pa, an energy of 1 is 0.0001 J and a power of 1 is 0.0001 W.
namespace Pl::Units {

class Unit {
public:
    /// From internal units into this one, and back.
    double toThisUnit(double internalValue) const;
    double toInternal(double value) const;

protected:
    /// One of this unit is `numerator / denominator` internal units; its zero lies at `offset` internal units. The
    /// two are kept apart so that powers of ten stay exact.
    struct Scale {
        double numerator = 1.0;
        double denominator = 1.0;
        double offset = 0.0;
    };

    Unit() = default;
    explicit Unit(const Scale& scale) : scale_(scale) {}

private:
    friend class ComplexUnit;

    Scale scale_;
};

/// A named unit. Its instances belong to the host and last as long as the process.
class SimpleUnit : public Unit {
protected:
    static const SimpleUnit* instance(const Scale& scale);

private:
    explicit SimpleUnit(const Scale& scale) : Unit(scale) {}
};

// `factor` is the prefix: UnitMeter::get(0.001) is the millimetre, UnitGram::get(1000.0) the kilogram.

struct UnitMeter : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({100.0 * factor}); }
};
struct UnitSecond : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({factor}); }
};
struct UnitGram : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({factor, 1000.0}); }
};
struct UnitNewton : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({100.0 * factor}); }
};
struct UnitPascal : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({factor, 100.0}); }
};
struct UnitJoule : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({10000.0 * factor}); }
};
struct UnitWatt : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({10000.0 * factor}); }
};
struct UnitKelvin : SimpleUnit {
    static const SimpleUnit* get(double factor) { return instance({factor}); }
};
struct UnitCelsius : SimpleUnit {
    static const SimpleUnit* get() { return instance({1.0, 1.0, 273.15}); }
};
struct UnitRadian : SimpleUnit {
    static const SimpleUnit* get() { return instance({}); }
};

/// A product and quotient of simple units; without any, a plain number. The degree Celsius keeps its offset only
/// while it stands alone: inside a compound unit it is a difference of temperatures.
class ComplexUnit : public Unit {
public:
    ComplexUnit() = default;
    explicit ComplexUnit(const SimpleUnit* unit) { addToNumerator(unit); }

    void addToNumerator(const SimpleUnit* unit);
    void addToDenominator(const SimpleUnit* unit);

private:
    void multiplyBy(const Scale& factor);

    bool isPlainNumber_ = true;
};

}  // namespace Pl::Units
