/*
 * Checks the materials that the study writer makes from two sources: library materials with their
 * assets, and plastic grades given as JSON records. For the library materials, the tests change
 * the shared assets between calls and see whether a new material results and what it holds. For
 * the grades, small builders assemble a record from numbered codes, and the material's text shows
 * which property each code reached. Variations and injection gates are checked for the material
 * they refer to.
 */
#include <Support/HostLocale.h>
#include <VandoralDataModel/Writer/Study/StudyTest.h>

#include <functional>
#include <iostream>
#include <optional>

namespace {

using namespace Ap::Vdm;
using namespace VandoralDataModel;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// A new material's edit is always called and an empty function would throw, so tests with nothing
// to edit pass this one.
void noEdit(Material&) {}

// Casting to a reference makes an object of another type throw std::bad_cast instead of yielding a
// null pointer.
Material& materialOf(const WriterStudy::Handle& handle) { return dynamic_cast<Material&>(*handle->object()); }

std::string assetOf(const WriterStudy::Handle& handle) {
    return materialOf(handle).getAppearance()->customEntry("CorvelAsset");
}

struct Materials : Support::GenerativeStudyTest {
    std::shared_ptr<Pl::AssetInstance> asset = std::make_shared<Pl::AssetInstance>(
        Pl::AssetInstance{.versionGuid = L"1", .displayNames = {{L"deu", L"Stahl"}, {L"eng", L"Steel"}}});
    std::shared_ptr<Pl::AssetInstance> visual =
        std::make_shared<Pl::AssetInstance>(Pl::AssetInstance{.libraryId = L"looks", .materialId = L"grey"});
    // Members are initialized in declaration order, so asset and visual must stay above steel. The
    // pointers are shared, which lets a test alter steel by changing what they point to.
    Pl::PhysicalMaterial steel{L"Stähl", L"metals", L"s235", asset, visual};
};

// Adding the same material again returns no handle but still assigns it to the new component. Both
// calls have run before the texts are compared, so the first entry already lists left's body.
TEST_F(Materials, OneOfTheLibraryIsAddedOnceAndAssignedToEveryBody) {
    // The writer fills in its own values after this edit. The description and the elastic part
    // survive, and AssetId and LibraryId join them in the physical part, but the English name is
    // replaced by the asset's "eng" entry.
    const auto edit = [](Material& material) {
        MaterialPhysical physical;
        physical.getAdvanced().set(MaterialPhysicalElastic());
        material.getPhysical().set(physical);
        material.setDescription("Edited");
        material.setEnglishName("Overwritten");
    };
    // The exception must leave no trace: right's body is absent from the text below, and the next
    // call still treats the material as new and runs its edit. A known material never calls the
    // edit, so the empty one for leftPlate does not throw.
    EXPECT_THROW(study().addMaterial(steel, rightPlate, {}), std::bad_function_call);
    expectAdded(setup().getMaterials(),
                {{study().addMaterial(steel, cube, edit),
                  "Material{Name='Stähl' Description='Edited' "
                  "Appearance=MaterialAppearance{LibraryId='looks' CorvelId='grey'} EnglishName='Steel' "
                  "Physical=MaterialPhysical{Advanced=MaterialPhysicalElastic{} AssetId='s235' LibraryId='metals'}} "
                  "on cube[Body 0] on left[Body 0]"},
                 {study().addMaterial(steel, leftPlate, {}), "nothing"}});

    // Another asset version makes the same library material count as new.
    asset->versionGuid = L"2";
    EXPECT_TRUE(study().addMaterial(steel, {}, noEdit));
}

TEST_F(Materials, OneWithMethodsIsNewEachTime) {
    using Method = StudyManufacturingMethods;
    const auto withMethods = [&](const std::vector<Method::EStudyManufacturingMethods>& methods) {
        return describe(study().addMaterialWithMethods(steel, methods, cube, noEdit));
    };
    EXPECT_THAT(withMethods({Method::Milling, Method::EStudyManufacturingMethods{9}, Method::Unrestricted}),
                AllOf(HasSubstr("ProcessConditionsTypes=[Milling, Unrestricted]"), HasSubstr("} on cube[Body 0]")));
    EXPECT_THAT(withMethods({Method::DieCasting, Method::Frame, Method::Cutting, Method::Additive}),
                HasSubstr("ProcessConditionsTypes=[DieCasting, Frame, Cutting, Additive]"));
    // Materials added with methods are not remembered for reuse, so steel is still new to
    // addMaterial here.
    EXPECT_TRUE(study().addMaterial(steel, cube, noEdit));
}

// Tabs and line feeds are removed from the JSON while a carriage return stays. An empty schema
// leads to a translation, recognizable by the quoted material id, whereas a missing schema leaves
// the JSON as it is.
TEST_F(Materials, AnAppearanceIsPutOnOneLineAndTranslatedIfItsSchemaIsOlder) {
    const auto stored = [&](std::optional<std::wstring> schema, std::string json) {
        visual->schemaIdentifier = std::move(schema);
        visual->json = std::move(json);
        return study().addMaterialWithMethods(steel, {}, {}, noEdit);
    };
    EXPECT_EQ(assetOf(stored(L"GlimraMetal", "[\t1,\r\n2]")), "[1,\r2]");
    EXPECT_EQ(assetOf(stored(std::nullopt, "[1]")), "[1]");
    EXPECT_THAT(assetOf(stored(L"", "[1]")), AllOf(HasSubstr(R"("grey")"), Not(HasSubstr("\n"))));
    EXPECT_TRUE(materialOf(stored(L"Glimra", "\t\n")).getAppearance()->externalData().empty());
}

TEST_F(Materials, AVariationNamesItsMaterialWhileThereIsOne) {
    const Handle material = study().addMaterial(steel, {}, noEdit);
    const std::string id = material->objectId();
    const Handle named = study().addMaterialVariation(material);
    // The handle now refers to a material that is no longer in the list. A variation of it is
    // still created, but without a MaterialId.
    setup().getMaterials().removeAt(0);
    const Handle unnamed = study().addMaterialVariation(material);

    EXPECT_FALSE(study().addMaterialVariation(nullptr));
    expectAdded(generative().getVariationSpecification().getMaterialVariations(),
                {{named, "MaterialVariation{MaterialId=" + id + "}"}, {unnamed, "MaterialVariation{}"}});
}

// Density is multiplied by 1000000, giving 998, and viscosity by 100, giving 0.002.
TEST_F(Materials, TheSolversFluidLooksLikeWater) {
    const Handle water = study().addHivernMaterial(L"Water", 0.000998, 0.00002);
    expectAdded(setup().getMaterials(),
                {{water,
                  "Material{Name='Water' Description='This material is added only for Hivern solver purposes.' "
                  "Mechanical=MaterialMechanical{Behavior=MaterialMechanicalBehaviorIsotropic{Density=998}} "
                  "Thermal=MaterialThermal{Behavior=MaterialThermalBehaviorIsotropic{}} "
                  "Appearance=MaterialAppearance{LibraryId='C1EEA57C-3F56-45FC-B8CB-A9EC46A9994C' "
                  "CorvelId='GlimraMaterial-020_physmat_aspects:Glimra-236'} "
                  "Fluid=MaterialFluid{Behavior=MaterialFluidBehaviorIsotropic{DynamicViscosity=0.002}} "
                  "EnglishName='Water'}"}});
    const Pl::JSONNode document(assetOf(water));
    EXPECT_EQ(document["materials"]["0"]["properties"]["scalars"]["transparent_ior"]["values"].value()[0], 1.333);
}

struct PlasticGrades : Support::StudyTest {
    static std::string code(int id, const std::string& attributes) {
        return R"({"TcodeId": )" + std::to_string(id) + R"(, "attributes": {)" + attributes + "}}";
    }
    static std::string numbers(int id, const std::string& list) { return code(id, R"("values": [)" + list + "]"); }
    // The text is inserted without escaping, so it must not contain a quote or a backslash.
    static std::string text(int id, const std::string& text) { return code(id, R"("description": ")" + text + '"'); }

    // A different head lets a test omit or misspell the type and ids while the attributes stay the
    // same.
    static std::string record(const std::vector<std::string>& codes,
                              const std::string& head = R"("type": "tset", "TsetId": 4, "TsetSubId": 5)") {
        std::string list;
        for (const std::string& entry : codes) list += (list.empty() ? "" : ",") + entry;
        return '{' + head + R"(, "attributes": {"name": "PP", "description": "Grade", "tcodes": [)" + list + "]}}";
    }

    std::string described(const std::string& record) const { return describe(study().addGlobalMaterial(record)); }
};

// Young's modulus is the mean of the first two numbers of code 1602, (100 + 200) / 2 = 150. Code
// 1001 appears twice and the first one, 900, counts. Conductivity is interpolated at 293.15,
// halfway between the two rows of code 1240, which gives 0.25.
TEST_F(PlasticGrades, EachCodeFillsItsOwnProperty) {
    const std::string material = described(record({numbers(1602, "100, 200, 7, 0.4, 50"),
                                                   numbers(1001, "900"),
                                                   numbers(1001, "1"),
                                                   numbers(1240, "273.15, 0.2, 7, 313.15, 0.3, 7"),
                                                   numbers(1140, "300, 1800, 0"),
                                                   numbers(1702, "0.009"),
                                                   numbers(1808, "20, 80"),
                                                   numbers(11108, "45"),
                                                   numbers(1800, "200, 280"),
                                                   numbers(11002, "240"),
                                                   numbers(1931, "3.9"),
                                                   numbers(1933, "-2.5"),
                                                   numbers(1934, "1e300"),
                                                   numbers(1935, "-1e300"),
                                                   text(1992, "a"),
                                                   text(1993, "b"),
                                                   text(1994, "c"),
                                                   text(1995, "d"),
                                                   text(1997, "e"),
                                                   text(1998, "f"),
                                                   text(1999, "g"),
                                                   text(3001, "h")}));
    EXPECT_THAT(material,
                testing::StartsWith("Material{Name='PP' Description='Grade' Mechanical=MaterialMechanical{Behavior="
                                    "MaterialMechanicalBehaviorIsotropic{Density=900 YoungModulus=150 PoissonRatio=0.4 "
                                    "ShearModulus=50}} Thermal=MaterialThermal{ExpansionCoeficient=0.009 Behavior="
                                    "MaterialThermalBehaviorIsotropic{ThermalConductivity=0.25 SpecificHeat=1800}} "));
    // The four ratings become integers by dropping the fraction, 3.9 to 3 and -2.5 to -2, and
    // values beyond the range of int stop at its limits.
    EXPECT_THAT(
        material,
        testing::EndsWith("] MinimumMoldTemperature=20 MaximumMoldTemperature=80 RecommendedMoldTemperature=45 "
                          "MinimumMeltTemperature=200 MaximumMeltTemperature=280 RecommendedMeltTemperature=240 "
                          "EnergyIndicator=3 FillingQuality=-2 PackingQuality=2147483647 WarpageQuality=-2147483648 "
                          "FamilyName='a' GradeCode='b' Supplier='c' Structure='d' Manufacturer='e' TradeName='f' "
                          "FamilyAbbreviation='g' Filler='h'} EnglishName='PP'}"));
}

TEST_F(PlasticGrades, TheirNumbersAreReadAsJsonHasThemWhateverTheHostsDecimalMark) {
    // Under a decimal comma, a point may group thousands ("1.234" is 1234) or fail to ("1234.5" is no number at all).
    const std::string grade = record({numbers(1001, "1.234"), numbers(1702, "1234.5")});
    Support::runUnderEachHostLocale([&] {
        const std::string material = described(grade);
        // The brace and the space after the numbers are part of the search, so a value with
        // further digits does not match.
        const bool isRead = material.find("Density=1.234}") != std::string::npos &&
                            material.find("ExpansionCoeficient=1234.5 ") != std::string::npos;
        if (!isRead) std::cerr << material << '\n';
        return isRead;
    });
}

// A row has three numbers: temperature, value and one that is not used. Outside the table the
// nearest row counts. In the third case 293.15 lies a quarter of the way from 283.15 to 323.15, so
// the result is 2 + 0.25 * 4 = 3. An incomplete last row is ignored, and without a whole row no
// value is set.
TEST_F(PlasticGrades, ATableIsReadAtRoomTemperatureFromItsWholeRows) {
    const std::pair<const char*, const char*> cases[] = {
        {"300, 1, 0, 400, 2, 0", "SpecificHeat=1"},
        {"100, 1, 0, 200, 2, 0", "SpecificHeat=2"},
        {"100, 1, 0, 283.15, 2, 0, 323.15, 6, 0", "SpecificHeat=3"},
        {"273.15, 1, 0, 313.15, 3", "SpecificHeat=1"},
        {"273.15, 1", ""},
    };
    for (const auto& [table, expected] : cases) {
        EXPECT_THAT(described(record({numbers(1140, table)})),
                    HasSubstr("MaterialThermalBehaviorIsotropic{" + std::string(expected) + '}'));
    }
}

// An entry of the wrong type keeps its position as 0 or an empty string, so later entries do not
// shift. A code without an id stays as an empty edit. Without TsetSubId the codes are lost but the
// name remains; a wrong type, missing attributes or broken JSON leaves an empty Tset. The material
// itself is added each time.
TEST_F(PlasticGrades, AsMuchOfARecordIsKeptAsCanBeRead) {
    const std::string odd = code(1808, R"("values": [1, "x", 3], "labels": ["a", 2], "units": ["K"])");
    const std::pair<std::string, const char*> cases[] = {
        {record({odd, R"({"attributes": {"values": [1]}})", code(1800, R"("values": 1)")}),
         "TsetId=4 TsetSubId=5 Description='Grade' Name='PP' Tcodes=[TcodeEdit{TcodeId=1808 Values=[1, 0, 3] "
         "Units=['K'] Labels=['a', '']}, TcodeEdit{}, TcodeEdit{TcodeId=1800}]"},
        {record({odd}, R"("type": "tset", "TsetId": 4)"), "TsetId=4 Description='Grade' Name='PP'"},
        {record({odd}, R"("type": "Tset", "TsetId": 4, "TsetSubId": 5)"), ""},
        {R"({"type": "tset", "TsetId": 4, "TsetSubId": 5})", ""},
        {R"({"type": "tset", )", ""},
        {"[1]", ""},
    };
    for (const auto& [text, kept] : cases) {
        EXPECT_THAT(described(text),
                    HasSubstr("MaterialSpecificThermoplastic{Attributes=[Tset{" + std::string(kept) + "}]}"));
    }
}

// The second record is "{}" and adds no material of its own, so both gates must carry the id of
// the one made from the first record.
TEST_F(PlasticGrades, EveryGateNamesTheFirstMaterial) {
    const Handle first = study().addInjectionPoint("unused", record({}), side);
    const Handle second = study().addInjectionPoint("unused", "{}", roof);
    const auto& materials = ProjectUtils::getMaterials(model());
    ASSERT_EQ(materials.size(), 1);
    EXPECT_EQ(materials[0].getName(), "PP");
    const std::string gate = "InjectionLocation{MaterialId=" + materials[0].id().text() + "} on cube";
    expectAdded(model().getAttributes(), {{first, gate + "[Surface 1]"}, {second, gate + "[Surface 5]"}});
}

}  // namespace
