/*
 * Attaches pids, named text attributes and a no-merge flag to entities and reads them back, all
 * kept in the marks of each entity's record. Readers treat a null entity as one without marks, and
 * writers pass over it. Attributes stay in the order they were added, and a name may occur more
 * than once.
 */
#include <host/Kernel/Model.h>

#include <algorithm>

namespace Pl::GKMInterface {
namespace {

// The empty marks are static because the reference returned must outlive the call.
const Marks& marksOf(const ENTITY* entity) {
    static const Marks none;
    return entity != nullptr ? entity->record().marks : none;
}

auto firstNamed(const Marks& marks, const std::string& name) {
    return std::find_if(marks.attributes.begin(), marks.attributes.end(),
                        [&](const auto& attribute) { return attribute.first == name; });
}

}  // namespace

// Without a pid, `number` keeps the value that the caller put there.
bool getPidIndex(const ENTITY* entity, int& number) {
    const std::optional<int>& pid = marksOf(entity).pid;
    number = pid.value_or(number);
    return pid.has_value();
}

void setPidIndex(ENTITY* entity, int number) {
    if (entity != nullptr) entity->record().marks.pid = number;
}

void removePid(ENTITY* entity) {
    if (entity != nullptr) entity->record().marks.pid.reset();
}

// Appends without looking for the name: after "A" = "1" and "A" = "2" both are kept, and
// findGenericNameAttribute gives "1".
void addGenericNameAttribute(ENTITY* entity, const std::string& name, const std::string& value) {
    if (entity != nullptr) entity->record().marks.attributes.emplace_back(name, value);
}

bool findGenericNameAttribute(const ENTITY* entity, const std::string& name, std::string& firstValue) {
    const Marks& marks = marksOf(entity);
    const auto found = firstNamed(marks, name);
    if (found == marks.attributes.end()) return false;
    firstValue = found->second;
    return true;
}

bool findGenericNameAttributes(const ENTITY* entity, const std::string& name, std::vector<std::string>& values) {
    values.clear();
    for (const auto& [key, value] : marksOf(entity).attributes) {
        if (key == name) values.push_back(value);
    }
    return !values.empty();
}

// Erases the first match only, so a later one of the same name is found from then on.
void removeGenericNameAttribute(ENTITY* entity, const std::string& name) {
    if (entity == nullptr) return;
    Marks& marks = entity->record().marks;
    if (const auto found = firstNamed(marks, name); found != marks.attributes.end()) marks.attributes.erase(found);
}

void addNoMergeAttrib(const std::vector<EDGE*>& edges) {
    for (EDGE* edge : edges) {
        if (edge != nullptr) edge->record().marks.noMerge = true;
    }
}

bool hasNoMergeAttrib(const EDGE* edge) { return marksOf(edge).noMerge; }

}  // namespace Pl::GKMInterface
