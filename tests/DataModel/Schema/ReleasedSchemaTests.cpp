// Released.txt records the classes and enumerations that stored projects depend on. The schema may grow beyond it, by
// new classes and by properties and values at the ends of their lists, but must not depart from it.

#include <DataModel/Platform/Text.h>
#include <DataModel/Schema/Factory.h>
#include <DataModel/Schema/Schema.h>

#include <gmock/gmock.h>

#include <cxxabi.h>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <typeinfo>

namespace VandoralDataModel {
namespace {

std::string nameOf(const std::type_info& type) {
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr),
                                                           std::free);
    const std::string name = demangled.get();
    if (name.find("basic_string") == std::string::npos) return replaceAll(name, "VandoralDataModel::", "");
    return name.find("VandoralArray") == std::string::npos ? "string" : "VandoralArray<string>";
}

template <class T>
void printValue(std::ostream& out, const T& value) {
    if constexpr (std::is_arithmetic_v<T>) {
        out << '=' << std::setprecision(15) << value;
    } else if constexpr (std::is_same_v<T, VandoralEnum>) {
        out << '=' << value.toString();
    } else if constexpr (std::is_same_v<T, VandoralUniqueId>) {
        out << '=' << std::quoted(value.text());
    } else if constexpr (std::is_same_v<T, Version>) {
        out << (value == libraryVersion() ? "=library" : "=other");
    }
}

/// The lines of Released.txt as this library would have them, by the name that each begins with.
class Listing {
public:
    Listing() {
        for (const FactoryEntry& entry : factoryTable()) addClass(*entry.create());
        // No class has a plain member of these.
        addEnumeration(PersistenceType());
        addEnumeration(PlaneType());
        addEnumeration(ResultDisplayType());
        addEnumeration(SolveStateType());
    }

    std::map<std::string, std::string> lines;

private:
    void addEnumeration(const VandoralEnum& enumeration) {
        std::ostringstream line;
        line << enumeration.table().typeName << " =";
        for (const EnumEntry& entry : enumeration.table().entries) {
            line << ' ' << entry.value << ' ' << entry.name << ';';
        }
        lines[enumeration.table().typeName] = line.str();
    }

    void addClass(VandoralUniqueObject& object) {
        const ClassDescriptor descriptor = object.classDescriptor();
        std::ostringstream line;
        line << descriptor.name << " : " << descriptor.base().name;
        if (dynamic_cast<VandoralUniqueFileObject*>(&object) != nullptr) line << " file";
        findProperty(descriptor.base(), [&](const PropertyDescriptor& inherited) {
            if (inherited.type == PropertyType::Enum) {
                line << ' ' << inherited.name;
                printValue(line, *std::get<VandoralEnum*>(inherited.member(object)));
            }
            return false;
        });
        line << ';';
        for (const PropertyDescriptor& property : descriptor) addProperty(line, object, property);
        lines[descriptor.name] = line.str();
    }

    void addProperty(std::ostream& line, VandoralObject& owner, const PropertyDescriptor& property) {
        const MemberPointer member = property.member(owner);
        line << ' ' << std::quoted(property.name) << ' ' << static_cast<int>(property.type) << ' ';
        std::visit(
            [&](const auto* value) {
                line << nameOf(typeid(*value));
                printValue(line, *value);
            },
            member);
        if (property.defaultText != nullptr) line << " unless " << property.defaultText;
        line << ';';
        if (property.type == PropertyType::Enum) addEnumeration(*std::get<VandoralEnum*>(member));
    }
};

TEST(ReleasedSchema, KeepsEveryKeyOrderTypeDefaultKindAndEnumerationValue) {
    Listing listing;
    std::ifstream released(RELEASED_SCHEMA);
    int count = 0;
    for (std::string line; std::getline(released, line);) {
        if (line.starts_with('#')) continue;
        EXPECT_THAT(listing.lines[line.substr(0, line.find(' '))], testing::StartsWith(line));
        ++count;
    }
    EXPECT_EQ(count, 240 + 63);
}

}  // namespace
}  // namespace VandoralDataModel
