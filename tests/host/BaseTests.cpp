/*
 * Checks the basic host types that the exporter builds on: object paths, JSON nodes, text
 * encodings, units and materials. The tests are independent of each other and concentrate on edge
 * cases such as missing keys, malformed input and null instances.
 */
#include <host/Base/JSONNode.h>
#include <host/Base/ObjectPath.h>
#include <host/Base/Text.h>
#include <host/Base/Uuid.h>
#include <host/Materials/MaterialLibrary.h>
#include <host/Units/Units.h>

#include <gtest/gtest.h>

namespace {

using namespace Pl;

// Changing a copy must leave the source alone, even if both share their contents at first.
TEST(ObjectPath, CopiesDoNotSeeEachOthersChanges) {
    Object a;
    Object b;
    const ObjectPath face = ObjectPath{&a, &b}.qualified(ClientType::Face, 3);
    ObjectPath copy = face;
    copy.pop();
    EXPECT_EQ(copy, ObjectPath{&a});
    EXPECT_EQ(face.leaf(), &b);

    // Pushing the same object again does not bring back the face number, so the copy sorts before
    // the qualified path until it is qualified anew.
    copy.push(&b);
    EXPECT_TRUE(copy < face && !(face < copy));
    EXPECT_EQ(copy.qualified(ClientType::Face, 3), face);
}

TEST(JSONNode, BuildsAndReadsWithoutThrowing) {
    JSONNode node("{}");
    node["a"]["text"] = L"größe";
    node["list"] = JSONNode("{}");
    node["list"].push_back("x");
    node["big"] = JSONNode("3000000000");
    // Indexing into a text has no place to store the 1. The write is lost without an exception and
    // the text survives, as the output below shows.
    node["a"]["text"]["not an object"] = 1;
    // as_const picks the reading access, which does not add the key.
    EXPECT_FALSE(std::as_const(node)["missing"].isValid());
    EXPECT_FALSE(node["list"][1].isValid());
    EXPECT_EQ(node.stringify(false), R"({"a":{"text":"größe"},"big":3000000000,"list":["x"]})");

    int number = 4;
    // 3000000000 is a whole number but exceeds the 2147483647 of a 32-bit int. So isInt holds
    // while get fails and leaves its argument untouched.
    EXPECT_TRUE(node["big"].isInt());
    EXPECT_FALSE(node["big"].get(number));
    EXPECT_EQ(number, 4);

    // Unlike the const access, this one creates the key, though the node stays invalid.
    EXPECT_FALSE(node["created"].isValid());
    EXPECT_TRUE(node.exists("created"));
    // Empty text, trailing characters and very deep nesting all have to end in an empty node, not
    // in an exception or a stack overflow.
    for (const std::string& text : {std::string(), std::string("{} x"), std::string(5000, '[')}) {
        EXPECT_EQ(JSONNode(text).stringify(false), "");
    }
}

TEST(Text, Base64AndSeededUuidsFollowTheirStandards) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\xfd\x01", "//79AQ=="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64::toBase64(bytes), text);
        EXPECT_EQ(Base64::fromBase64(text), bytes);
    }
    // One character outside the alphabet voids the whole result, not just its own group.
    EXPECT_EQ(Base64::fromBase64("Zm9!"), "");

    // From Python's uuid.uuid5(uuid.NAMESPACE_URL, "größe").
    EXPECT_EQ(HStringfromUuid(UuidGenerator::generateSeededUuid(L"größe")), "f79a67b0-68e1-58be-a0e0-7e057a94ba07");
    EXPECT_TRUE(fromString("not a UUID").is_nil());
}

TEST(Units, TheCelsiusOffsetAppliesToATemperatureAlone) {
    using namespace Units;
    const ComplexUnit celsius(UnitCelsius::get());
    EXPECT_NEAR(celsius.toThisUnit(293.15), 20.0, 1e-12);
    EXPECT_EQ(celsius.toInternal(0.0), 273.15);

    // A difference of one degree is as large in °C as in K, so the offset of 273.15 must not enter
    // a quotient.
    ComplexUnit perDegree;
    perDegree.addToDenominator(UnitCelsius::get());
    EXPECT_EQ(perDegree.toThisUnit(2.0), 2.0);

    // 50 W/(m K) is 50 kg m/(s³ K), so 5000 kg cm/(s³ K).
    ComplexUnit conductivity(UnitWatt::get(1.0));
    conductivity.addToDenominator(UnitMeter::get(1.0));
    conductivity.addToDenominator(UnitCelsius::get());
    EXPECT_EQ(conductivity.toInternal(50.0), 5000.0);
    // 25 mm are 2.5 cm, the internal unit of length.
    EXPECT_EQ(UnitMeter::get(0.001)->toInternal(25.0), 2.5);
}

TEST(Materials, AnAppearanceIsExportedAndTranslated) {
    const PhysicalMaterial& steel = CorvelManager::get().material(L"Steel");
    EXPECT_NE(steel.corvelMaterialID(), CorvelManager::get().material(L"Brass").corvelMaterialID());

    ToJSON exporter;
    std::string text;
    std::vector<ToJSON::FileReference> files;
    exporter.ObserveInstance(steel.visualMaterialInstance());
    exporter.Generate(text, files);
    ASSERT_TRUE(Scene::IObjectManager::TranslateMaterial(text, "new"));
    EXPECT_EQ(JSONNode(text)["tag"].asHString(), "new");
    // Translation replaces the tag in place and keeps the former one under "source".
    EXPECT_EQ(JSONNode(text)["source"]["tag"].asHString(), "Appearance-Steel");

    // With nothing to observe, Generate has to overwrite the text of the previous run, or the old
    // material would be translated again.
    exporter.ObserveInstance(nullptr);
    exporter.Generate(text, files);
    EXPECT_FALSE(Scene::IObjectManager::TranslateMaterial(text, "new"));
    EXPECT_EQ(text, "");
}

}  // namespace
