/*
 * Implements the fixture that builds a study, turns its objects into short texts and checks them.
 * The constructor prepares a writer with one load case, which becomes the parent of what a test
 * adds. Describer walks an object through its property descriptors and prints what differs from a
 * freshly created object of the same class; describe adds the assignments of the study to that,
 * and expectAdded compares the result with the expected text. After the test, TearDown saves the
 * project, loads it into a second object and compares both.
 */
#include <VandoralDataModel/Writer/Study/StudyTest.h>

#include <cmath>
#include <iomanip>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace Support {

using namespace Ap::Vdm;
using namespace VandoralDataModel;

namespace {

// The separator goes in front of a text once something has been written, so {"8", "9"} with ", "
// gives "8, 9", and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& texts, const char* separator) {
    std::string result;
    for (const std::string& text : texts) result += (result.empty() ? "" : separator) + text;
    return result;
}

// Turns model objects into text by recursion: a property value may be an object, a holder or a
// list, and each is printed by the overload of text that fits it.
class Describer {
public:
    // Maps the text of an id to the short name printed in its place. Ids that are not in it are
    // printed as they are.
    std::map<std::string, std::string> namesOfIds;

    // Tells three kinds apart in turn: an object with an id, a holder of at most one object, and
    // otherwise a list. An empty holder gives "nothing" and an empty list "[]".
    std::string text(const VandoralObject& object) const {
        if (const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&object)) return objectText(*unique);
        if (const auto* holder = dynamic_cast<const SingleObject*>(&object)) {
            return holder->heldObject() ? text(*holder->heldObject()) : "nothing";
        }
        std::vector<std::string> items;
        if (const auto* sequence = dynamic_cast<const ObjectSequence*>(&object)) {
            for (std::size_t i = 0; i < sequence->size(); ++i) items.push_back(text(sequence->objectAt(i)));
        }
        // Each line adds items if the list has that element type and does nothing otherwise. A
        // list of a type not named here would print as "[]", so a new element type needs a line of
        // its own.
        listValues<double>(object, items);
        listValues<std::string>(object, items);
        listValues<MeshFieldType>(object, items);
        listValues<PlaneType>(object, items);
        listValues<ProcessConditionsType>(object, items);
        return '[' + joined(items, ", ") + ']';
    }

    std::string text(const VandoralUniqueId& id) const {
        const auto named = namesOfIds.find(id.text());
        return named != namesOfIds.end() ? named->second : id.text();
    }

private:
    static std::string text(const std::string& value) { return '\'' + value + '\''; }
    static std::string text(const VandoralEnum& value) { return value.toString(); }
    static std::string text(bool value) { return value ? "true" : "false"; }
    static std::string text(std::integral auto value) { return std::to_string(value); }
    // JSON, versions and times give the same empty text for every value. They therefore equal
    // those of a new object and do not show up in a description.
    static std::string text(const VandoralJson&) { return {}; }
    static std::string text(const Version&) { return {}; }
    static std::string text(const DateTime&) { return {}; }

    // Rounded, since the last digits depend on the order of the arithmetic.
    static std::string text(std::floating_point auto value) {
        std::ostringstream out;
        // Keeps the decimal point a point, whatever the global locale is.
        out.imbue(std::locale::classic());
        // Twelve digits turn 0.30000000000000004 into 0.3. Values next to zero become a plain 0,
        // which also removes the sign of -0. A NaN fails the comparison and is printed as such.
        out << std::setprecision(12) << (std::abs(value) < 1e-14 ? 0 : value);
        return out.str();
    }

    template <class T>
    void listValues(const VandoralObject& object, std::vector<std::string>& items) const {
        if (const auto* values = dynamic_cast<const VandoralArray<T>*>(&object)) {
            for (const T& value : *values) items.push_back(text(value));
        }
    }

    // The descriptor asks for a mutable owner, hence the const_cast; the member is then just read,
    // through a pointer to const.
    std::string valueText(const VandoralObject& owner, const PropertyDescriptor& property) const {
        return std::visit([this](const auto* member) { return this->text(*member); },
                          property.member(const_cast<VandoralObject&>(owner)));
    }

    std::string objectText(const VandoralUniqueObject& object) const {
        const std::string type = object.typeName();
        // Points, vectors and pairs are printed as bare values, zeros included, since (0 0 2)
        // would be unreadable with its default parts left out.
        const bool isTuple = type == "Point2d" || type == "Point3d" || type == "Vector3d" || type == "PairFloat64";
        const auto* reference = dynamic_cast<const GeometryReference*>(&object);
        // These ids differ from run to run or from object to object and would make the expected
        // texts useless.
        std::set<std::string> leftOut{"Id", "LoadCaseId"};
        // Type and body of a geometry reference go in front of the braces instead.
        if (reference != nullptr) leftOut.insert({"Type", "GeometryComponentId"});

        // The yardstick for what is worth printing. Both sides are compared as text, so rounding
        // noise does not count as a difference.
        const auto fresh = createObject(type);
        std::vector<std::string> items;
        // The callback returns false every time, so the search does not stop at a match and visits
        // all properties.
        findProperty(object.classDescriptor(), [&](const PropertyDescriptor& property) {
            if (leftOut.contains(property.name)) return false;
            const std::string value = valueText(object, property);
            if (isTuple) {
                items.push_back(value);
            } else if (value != valueText(*fresh, property)) {
                items.push_back(property.name + ('=' + value));
            }
            return false;
        });

        if (isTuple) return '(' + joined(items, " ") + ')';
        const std::string properties = '{' + joined(items, " ") + '}';
        if (reference == nullptr) return type + properties;
        // Gives for example "Surface 1" or "Body 0", with braces behind it just when another
        // property differs from a new reference.
        return text(reference->getType()) + ' ' + text(reference->getGeometryComponentId()) +
               (items.empty() ? "" : properties);
    }
};

// Built anew for each description, because a body gets its id when it is exported, which may
// happen in the middle of a test.
Describer describerFor(const StudyTest& test) {
    Describer describer;
    const std::pair<const Pl::ObjectPath&, const char*> bodies[] = {
        {test.leftPlate, "left"}, {test.rightPlate, "right"}, {test.cube, "cube"}, {test.skin, "skin"}};
    for (const auto& [path, name] : bodies) {
        // Bodies that have not been exported are skipped before geometryOf is asked for them.
        if (test.writer->lookupVandoralBody(path).isValid()) {
            describer.namesOfIds[test.geometryOf(path).id().text()] = name;
        }
    }
    return describer;
}

}  // namespace

// The order matters: the load case is added to the described model, and pushParent refers to it by
// the number 1 that addLoadCase has just made known.
StudyTest::StudyTest(bool generative) {
    writer = makeWriter(folder / "out", generative);
    EXPECT_TRUE(describeModel());
    loadCaseId = addLoadCase(1);
    study().pushParent(1);
}

// Runs after the test body, so objects local to the test are gone by now.
void StudyTest::TearDown() {
    ASSERT_TRUE(writer->save());
    const ProjectBase& saved = writer->project().projectBase();
    // Created by class name, so the same code serves an ordinary and a generative project.
    const auto loaded = createObject(saved.typeName());
    VandoralMessages messages;
    ASSERT_TRUE(loadProjectFromPath(*loaded, folder / "out", messages));
    EXPECT_THAT(messages.warnings, testing::SizeIs(0));
    EXPECT_TRUE(loaded->isEqual(saved));
    // That comparison passes over names.
    EXPECT_EQ(describe(dynamic_cast<ProjectBase&>(*loaded).getProblemDefinitionStudies()),
              describe(saved.getProblemDefinitionStudies()));
}

ModelRef StudyTest::picked(const Pl::ObjectPath& path, const std::optional<VxGePoint2d>& location) {
    ModelRef reference(path, location);
    reference.upToDate(true);
    return reference;
}

// The id is read from the copy that the list keeps, not from the temporary passed in.
VandoralUniqueId StudyTest::addLoadCase(std::uint64_t number) const {
    const LoadCase* added = appendCopy(ProjectUtils::getLoadCases(model()), LoadCase());
    study().mapLoadCase(number, added);
    return added->id();
}

std::string StudyTest::describe(const VandoralObject& object) const { return describerFor(*this).text(object); }

// An empty handle and one whose object is gone both give "nothing". Assignments are found by the
// id of the object, and each adds its geometry and the references on it.
std::string StudyTest::describe(const Handle& handle) const {
    const VandoralUniqueObject* object = handle ? handle->object() : nullptr;
    if (object == nullptr) return "nothing";

    const Describer describer = describerFor(*this);
    std::string text = describer.text(*object);
    for (const auto& assignment : model().getAttributesAssignment()) {
        for (const auto& record : assignment->getAttributes()) {
            if (record->getAttributeId() != object->id()) continue;
            text += " on " + describer.text(assignment->getGeometryId());
            text += describer.text(record->getGeometryReferences());
        }
    }
    return text;
}

// Empty handles are checked for their text but take no index: for one object, an empty handle and
// another object, the expected indices are 0 and 1 and the size is 2.
void StudyTest::expectAdded(const ObjectSequence& sequence, std::initializer_list<Added> added) const {
    std::size_t index = 0;
    for (const auto& [handle, description] : added) {
        EXPECT_EQ(describe(handle), description);
        if (!handle) continue;
        EXPECT_EQ(sequence.indexOf(handle->objectId()), index++) << description;
    }
    // Catches objects that the sequence holds beyond those described.
    EXPECT_EQ(sequence.size(), index);
}

}  // namespace Support
