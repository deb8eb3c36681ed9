/*
 * Turns the JSON text of one plastic grade into a Material in two stages. The text is first read
 * into a Tset, whose Tcode entries hold a number, a description and values. Grade then looks
 * properties up in that set by number, and the mechanical, thermal and thermoplastic parts are
 * filled from the answers. A failed look-up gives a neutral result instead of an error, so an
 * unusable record passes through the same steps as a good one. Grade only borrows the Tset, which
 * has to outlive it.
 */
#include <VandoralDataModel/Writer/Study/MaterialRecord.h>

#include <DataModel/Schema/InjectionMolding.h>
#include <DataModel/Schema/MaterialBehaviors.h>
#include <VandoralDataModel/Utility/HostJson.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <host/Base/JSONNode.h>

#include <cstdint>
#include <span>

namespace Ap::Vdm {

using namespace VandoralDataModel;

namespace {

/// The numbers under which the database lists the properties of a grade.
enum class Code : std::uint32_t {
    // These values are compared with the ids found in the record, so they cannot be renumbered
    // freely. With a changed number, the property would no longer be found and would read as zero
    // or empty.
    Density = 1001,
    SpecificHeatTable = 1140,
    ConductivityTable = 1240,
    Elasticity = 1602,
    ThermalExpansion = 1702,
    MeltTemperatureRange = 1800,
    MoldTemperatureRange = 1808,
    EnergyIndicator = 1931,
    FillingQuality = 1933,
    PackingQuality = 1934,
    WarpageQuality = 1935,
    FamilyName = 1992,
    GradeCode = 1993,
    Supplier = 1994,
    Structure = 1995,
    Manufacturer = 1997,
    TradeName = 1998,
    FamilyAbbreviation = 1999,
    Filler = 3001,
    MeltTemperature = 11002,
    MoldTemperature = 11108,
};

// Positions among the values of Code::Elasticity.
constexpr std::size_t kFirstModulus = 0;
constexpr std::size_t kSecondModulus = 1;
// The value at position 2 is not read by this code, hence the gap after the two moduli.
constexpr std::size_t kPoissonRatio = 3;
constexpr std::size_t kShearModulus = 4;

// This is 20 degrees Celsius. It is compared directly with the first column of the tables, so
// those temperatures have to be in kelvin.
constexpr double kRoomTemperatureInKelvin = 293.15;

// Starting from zero gives a defined result even if get() leaves the variable untouched.
template <class Number>
Number numberAt(const Pl::JSONRef& place) {
    Number number = 0;
    place.get(number);
    return number;
}

// The number is read as a signed int and then cast, so a negative one wraps round: -1 becomes
// 4294967295.
std::uint32_t idAt(const Pl::JSONRef& place) { return static_cast<std::uint32_t>(numberAt<int>(place)); }

// Without a "TcodeId" the entry comes back as constructed, and getTset still adds it. Values,
// labels and units are three separate lists in document order; their lengths are not compared.
TcodeEdit getTcode(const Pl::JSONRef& document) {
    TcodeEdit tcode;
    if (!document.exists("TcodeId")) return tcode;

    tcode.setTcodeId(idAt(document.find("TcodeId")));
    const Pl::JSONRef attributes = document.find("attributes");
    tcode.setDescription(attributes.find("description").asHString());
    for (const Pl::JSONRef value : attributes.find("values")) tcode.getValues().append(numberAt<double>(value));
    for (const Pl::JSONRef label : attributes.find("labels")) tcode.getLabels().append(label.asHString());
    for (const Pl::JSONRef unit : attributes.find("units")) tcode.getUnits().append(unit.asHString());
    return tcode;
}

Tset getTset(const std::string& record) {
    Tset tset;
    const Pl::JSONNode document = HostJson::nodeOf(record);
    const Pl::JSONRef attributes = document["attributes"];
    // A document of another type, or one without attributes, ends here with a Tset that has no
    // entries, and each later look-up then finds nothing.
    if (document["type"].asHString() != "tset" || !attributes.isValid()) return tset;

    tset.setDescription(attributes.find("description").asHString());
    tset.setName(attributes.find("name").asHString());
    tset.setTsetId(idAt(document["TsetId"]));
    tset.setTsetSubId(idAt(document["TsetSubId"]));
    // The properties are read only if both ids are present. Otherwise the set keeps its name and
    // description but has no entries.
    if (document.exists("TsetId") && document.exists("TsetSubId")) {
        for (const Pl::JSONRef tcode : attributes.find("tcodes")) tset.getTcodes().addCopy(getTcode(tcode));
    }
    return tset;
}

/// Looks properties up by their codes. Of two entries with one code, the first counts.
class Grade {
public:
    // Only a reference is stored, so a Grade must not be built from a temporary Tset.
    explicit Grade(const Tset& tset) : tset_(tset) {}

    // The span points into the entry's own values and copies nothing; it is valid only while the
    // Tset lives and that list is unchanged. An unlisted code gives an empty span, which value()
    // and atRoomTemperature() rely on.
    std::span<const double> table(Code code) const {
        const Tcode* entry = find(code);
        return entry != nullptr ? entry->getValues().values : std::span<const double>();
    }

    // One bounds check covers both kinds of gap: an unlisted code has size 0, and a short list
    // ends before the index. In either case the result is 0.0.
    double value(Code code, std::size_t index = 0) const {
        const std::span<const double> values = table(code);
        return index < values.size() ? values[index] : 0.0;
    }

    std::int32_t rating(Code code) const { return truncated<std::int32_t>(value(code)); }

    // Texts are taken from the description of an entry, not from its labels or values.
    std::string text(Code code) const {
        const Tcode* entry = find(code);
        return entry != nullptr ? entry->getDescription() : std::string();
    }

    /// Interpolates in a table whose rows are a temperature, a value and a number that is of no use here. Beyond its
    /// ends the nearest row holds.
    double atRoomTemperature(Code code) const {
        // The table is one flat list cut into rows of three. Numbers left over at the end are
        // ignored: 7 values make 2 rows, and the seventh is never read.
        constexpr std::size_t kRowLength = 3;
        const std::span<const double> values = table(code);
        const std::size_t rows = values.size() / kRowLength;
        const auto x = [&](std::size_t row) { return values[row * kRowLength]; };
        const auto y = [&](std::size_t row) { return values[row * kRowLength + 1]; };

        if (rows == 0) return 0.0;
        if (kRoomTemperatureInKelvin <= x(0)) return y(0);
        // Writing the bound as i + 1 < rows keeps x(i + 1) inside the table. The interval is
        // closed below and open above, so a match implies x(i) < x(i + 1), and the division cannot
        // be by zero even if two rows repeat a temperature.
        for (std::size_t i = 0; i + 1 < rows; ++i) {
            if (x(i) <= kRoomTemperatureInKelvin && kRoomTemperatureInKelvin < x(i + 1)) {
                // For the rows (273.15, 0.2) and (313.15, 0.4) this gives 0.2 + 0.2 * 20 / 40 =
                // 0.3.
                return y(i) + (y(i + 1) - y(i)) * (kRoomTemperatureInKelvin - x(i)) / (x(i + 1) - x(i));
            }
        }
        // Reached when no interval holds the room temperature. For ascending rows this means that
        // the last one lies at or below it, as with a single row at 280.
        return y(rows - 1);
    }

private:
    // A linear search that stops at the first match. The pointer returned is still owned by the
    // Tset, and null stands for a code that is not listed.
    const Tcode* find(Code code) const {
        for (const auto& entry : tset_.getTcodes()) {
            if (entry->getTcodeId() == static_cast<std::uint32_t>(code)) return entry.get();
        }
        return nullptr;
    }

    const Tset& tset_;
};

MaterialMechanicalBehaviorIsotropic mechanicalBehavior(const Grade& grade) {
    const auto elasticity = [&](std::size_t index) { return grade.value(Code::Elasticity, index); };
    MaterialMechanicalBehaviorIsotropic behavior;
    // The record gives two moduli while the isotropic behavior holds one, so their mean is used:
    // 2000 and 2400 become 2200.
    behavior.setYoungModulus((elasticity(kFirstModulus) + elasticity(kSecondModulus)) * 0.5);
    behavior.setPoissonRatio(elasticity(kPoissonRatio));
    behavior.setShearModulus(elasticity(kShearModulus));
    behavior.setDensity(grade.value(Code::Density));
    return behavior;
}

// The behavior holds one number for each property, so each table is reduced to its value at room
// temperature.
MaterialThermalBehaviorIsotropic thermalBehavior(const Grade& grade) {
    MaterialThermalBehaviorIsotropic behavior;
    behavior.setThermalConductivity(grade.atRoomTemperature(Code::ConductivityTable));
    behavior.setSpecificHeat(grade.atRoomTemperature(Code::SpecificHeatTable));
    return behavior;
}

MaterialSpecificThermoplastic thermoplasticPart(const Tset& tset) {
    const Grade grade(tset);
    MaterialSpecificThermoplastic part;
    part.getAttributes().addCopy(tset);

    // A range counts only if it has exactly two values. Otherwise the limits are not set at all
    // and keep the defaults of the part, unlike the recommended temperatures below, which become 0
    // when absent. The first value is taken as the minimum without comparing the two.
    if (const auto range = grade.table(Code::MoldTemperatureRange); range.size() == 2) {
        part.setMinimumMoldTemperature(range.front());
        part.setMaximumMoldTemperature(range.back());
    }
    if (const auto range = grade.table(Code::MeltTemperatureRange); range.size() == 2) {
        part.setMinimumMeltTemperature(range.front());
        part.setMaximumMeltTemperature(range.back());
    }
    part.setRecommendedMoldTemperature(grade.value(Code::MoldTemperature));
    part.setRecommendedMeltTemperature(grade.value(Code::MeltTemperature));

    part.setEnergyIndicator(grade.rating(Code::EnergyIndicator));
    part.setFillingQuality(grade.rating(Code::FillingQuality));
    part.setPackingQuality(grade.rating(Code::PackingQuality));
    part.setWarpageQuality(grade.rating(Code::WarpageQuality));

    part.setFamilyName(grade.text(Code::FamilyName));
    part.setGradeCode(grade.text(Code::GradeCode));
    part.setSupplier(grade.text(Code::Supplier));
    part.setStructure(grade.text(Code::Structure));
    part.setManufacturer(grade.text(Code::Manufacturer));
    part.setTradeName(grade.text(Code::TradeName));
    part.setFamilyAbbreviation(grade.text(Code::FamilyAbbreviation));
    part.setFiller(grade.text(Code::Filler));
    return part;
}

}  // namespace

Material getMaterial(const std::string& record) {
    // The set must stay a named local for the whole function, because grade refers to it and
    // thermoplasticPart copies it at the end.
    const Tset tset = getTset(record);
    const Grade grade(tset);

    Material material;
    material.setName(tset.getName());
    // The record is read for one name only, so it serves as the English name too.
    material.setEnglishName(tset.getName());
    material.setDescription(tset.getDescription());
    material.getMechanical().getBehavior().set(mechanicalBehavior(grade));
    material.getThermal().getBehavior().set(thermalBehavior(grade));
    material.getThermal().setExpansionCoeficient(grade.value(Code::ThermalExpansion));
    material.getSpecific().set(thermoplasticPart(tset));
    return material;
}

}  // namespace Ap::Vdm
