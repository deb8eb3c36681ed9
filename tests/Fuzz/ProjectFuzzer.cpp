// The entry points of libFuzzer. Most changes to the bytes of a project only break its syntax, so three mutations in
// four change its JSON instead.

#include <DataModel/Schema/Factory.h>
#include <Fuzz/Exercise.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace Fuzz {
namespace {

class Mutator {
public:
    Mutator(Json::Value& project, unsigned seed) : project_(project), random_(seed) { collect(project); }

    void mutate() {
        Json::Value& node = *pick(nodes_);
        switch (below(6)) {
            case 0: node = oddValue(); break;
            case 1: node = Json::Value(*pick(nodes_)); break;
            case 2: removeChild(node); break;
            case 3: addChild(node); break;
            default: growDocument(); break;
        }
    }

private:
    std::size_t below(std::size_t limit) { return random_() % limit; }

    template <class Range>
    auto pick(const Range& range) -> typename Range::value_type {
        return range[below(range.size())];
    }

    void collect(Json::Value& node) {
        nodes_.push_back(&node);
        for (Json::Value& child : node) collect(child);
    }

    std::string anyId() { return std::string(1, static_cast<char>('a' + below(12))); }
    std::string anyType() { return below(6) == 0 ? "Future" : std::string(pick(factoryTable()).key); }

    Json::Value oddValue() {
        static const Json::Value kValues =
            readJsonText(R"([null, true, 0, -1, 0.5, 1e300, 18446744073709551615, "", "a",
            "..", "project", "files", "Project", "15.0.0", "14.999.0", "A::B", "a.file.vdl", "2020-13-40T", "x\u0000y",
            "\udc00", [], {}, [[]], [null, 1, "a"], {"id": "a"}, {"data": null}, {"k": {"n": "v"}}])")
                .value;
        if (below(4) == 0) return below(2) == 0 ? anyId() : anyType();
        return kValues[static_cast<Json::ArrayIndex>(below(kValues.size()))];
    }

    void removeChild(Json::Value& node) {
        if (node.isObject() && !node.empty()) node.removeMember(pick(node.getMemberNames()));
        if (node.isArray() && !node.empty()) node.removeIndex(below(node.size()), nullptr);
    }

    void addChild(Json::Value& node) {
        static const std::vector<std::string> kKeys = {"attributes",
                                                       "relationships",
                                                       "datafileattributes",
                                                       "data",
                                                       "id",
                                                       "type",
                                                       "Id",
                                                       "Version",
                                                       "Value",
                                                       "ExternalData",
                                                       "Persistence",
                                                       "extension",
                                                       "VandoralDerivedTemplateName",
                                                       "separate",
                                                       "Future"};
        Json::Value child = below(2) == 0 ? oddValue() : *pick(nodes_);
        if (node.isArray()) {
            node.append(std::move(child));
        } else if (node.isObject()) {
            node[pick(kKeys)] = std::move(child);
        }
    }

    /// Gives some document one of the properties that its class really has.
    void growDocument() {
        if (!memberOf(project_, "data").isArray() || project_["data"].empty()) return;
        Json::Value& owner = project_["data"][static_cast<Json::ArrayIndex>(below(project_["data"].size()))];
        const auto object = createObject(typeMemberText(owner));
        if (!object) return;

        std::vector<PropertyDescriptor> properties;
        findProperty(object->classDescriptor(), [&](const PropertyDescriptor& property) {
            properties.push_back(property);
            return false;
        });
        const PropertyDescriptor property = pick(properties);
        const MemberPointer member = property.member(*object);
        if (const auto* held = std::get_if<VandoralObject*>(&member); held != nullptr && below(5) != 0) {
            addLink(owner, property, **held);
        } else {
            section(owner, "attributes")[property.name] = below(4) == 0 ? Json::Value(*pick(nodes_)) : oddValue();
        }
    }

    void addLink(Json::Value& owner, const PropertyDescriptor& property, VandoralObject& member) {
        const auto* external = dynamic_cast<ExternalBase*>(&member);
        Json::Value link;
        link["id"] = anyId();
        link["type"] = external != nullptr ? ExternalBase::kDocumentType : fittingType(member);

        const std::string key = external != nullptr ? external->sectionKey() : toLowerCase(property.name);
        Json::Value& data = section(section(owner, "relationships"), key)["data"];
        if (external == nullptr && !member.isArray()) {
            data = link;
        } else {
            if (!data.isArray()) data = Json::Value();
            data.append(link);
        }
        link["attributes"] = Json::Value(Json::objectValue);
        if (below(8) != 0) project_["data"].append(link);
    }

    std::string fittingType(VandoralObject& member) {
        auto* sequence = dynamic_cast<ObjectSequence*>(&member);
        auto* single = dynamic_cast<SingleObject*>(&member);
        if (sequence == nullptr && single == nullptr) return member.typeName();
        while (below(2000) != 0) {
            const auto element = pick(factoryTable()).create();
            if (sequence != nullptr ? sequence->addCopy(*element) >= 0 : single->set(*element)) {
                return element->typeName();
            }
        }
        return "Future";
    }

    static Json::Value& section(Json::Value& parent, const std::string& key) {
        if (!parent[key].isObject()) parent[key] = Json::Value(Json::objectValue);
        return parent[key];
    }

    Json::Value& project_;
    std::minstd_rand random_;
    std::vector<Json::Value*> nodes_;
};

std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace
}  // namespace Fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    using namespace Fuzz;
    JsonReadResult project = readJsonText(asText(data, size));
    if (project.code == MessageCode::Ok && seed % 4 != 0) {
        Mutator(project.value, seed).mutate();
        const std::string text = jsonToCompactText(project.value);
        if (text.size() <= maxSize) return text.copy(reinterpret_cast<char*>(data), maxSize);
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::string failure = Fuzz::exercise(Fuzz::asText(data, size)); !failure.empty()) {
        std::cerr << failure << '\n';
        std::abort();
    }
    return 0;
}
