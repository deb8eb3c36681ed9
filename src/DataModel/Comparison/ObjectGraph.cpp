/*
 * Indexes the objects of one document by id and gives each id that the root leads to a path of
 * relationship names. The arrays have to be indexed first: mapRelationshipPaths records a path for
 * an id without an object, but cannot follow the relationships from there. Both steps fill the
 * same nodes, which the lookups then read. The walk keeps its own stack, so a long chain of
 * relationships does not deepen the call stack.
 */
#include <DataModel/Comparison/ObjectGraph.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

struct Link {
    Fingerprint id;
    Fingerprint path;
};

// Lower case gives names that differ only in case the same path.
Fingerprint extended(Fingerprint path, std::string_view step) { return path += toLowerCase(step); }

/// Pushes the links of `owner` so that its first one ends up on top.
void pushLinks(const Json::Value& owner, const Fingerprint& ownerPath, bool unordered, std::vector<Link>& stack) {
    // Links of earlier owners lie below this mark and keep their order; only those added here are
    // turned round.
    const auto sizeBefore = static_cast<std::ptrdiff_t>(stack.size());
    for (const auto& [name, relationship] : membersOf(memberOf(owner, "relationships"))) {
        const Fingerprint path = extended(extended(ownerPath, "/"), name);
        const Json::Value& data = memberOf(relationship, "data");
        if (!data.isArray()) {
            if (const auto id = idOf(data)) stack.push_back({Fingerprint(*id), path});
            continue;
        }
        std::size_t position = 0;
        for (const Json::Value& entry : data) {
            const auto id = idOf(entry);
            if (!id) continue;
            stack.push_back(
                {Fingerprint(*id), unordered ? path : extended(path, '[' + std::to_string(position) + ']')});
            // Entries without an id take no position, so the first entry that has one gets "[0]"
            // even if it stands second.
            ++position;
        }
    }
    std::reverse(stack.begin() + sizeBefore, stack.end());
}

}  // namespace

std::vector<std::pair<std::string_view, const Json::Value&>> membersOf(const Json::Value& value) {
    std::vector<std::pair<std::string_view, const Json::Value&>> members;
    if (!value.isObject()) return members;
    members.reserve(value.size());
    for (auto member = value.begin(), end = value.end(); member != end; ++member) {
        members.emplace_back(keyAt(member), *member);
    }
    return members;
}

std::optional<std::string> idOf(const Json::Value& value) {
    const Json::Value* id = findMember(value, "id");
    return id != nullptr ? textOf(*id) : std::nullopt;
}

void ObjectGraph::indexObjectsById(const Json::Value& array) {
    for (const Json::Value& element : array) {
        const auto id = idOf(element);
        if (!id) continue;
        nodesById_[Fingerprint(*id)].object = &element;
        hasObjects_ = true;
    }
}

void ObjectGraph::mapRelationshipPaths(const Json::Value& root, bool unordered) {
    const Fingerprint rootPath = extended({}, typeMemberText(root));
    if (findMember(root, "type") != nullptr) nodesById_[Fingerprint(memberText(root, "id"))].path = rootPath;

    std::vector<Link> stack;
    pushLinks(root, rootPath, unordered, stack);
    while (!stack.empty()) {
        Link link = stack.back();
        stack.pop_back();
        Node& node = nodesById_[link.id];
        // The path is stored before the object's type is added: "project/studies[0]" is kept here,
        // while "project/studies[0]/study" is what the object's own links extend.
        if (!node.path) node.path = link.path;

        // A second visit would find all the paths below an object taken, so one is enough, and that ends cycles too.
        if (node.object == nullptr || node.object == &root || std::exchange(node.isVisited, true)) continue;
        const Json::Value& object = *node.object;
        if (findMember(object, "type") != nullptr) link.path = extended(link.path, '/' + typeMemberText(object));
        pushLinks(object, link.path, unordered, stack);
    }
}

const Json::Value* ObjectGraph::findObject(std::string_view id) const {
    const Node* node = nodesById_.find(Fingerprint(id));
    // A node may exist without an object, for an id that a relationship names but no indexed
    // element has.
    return node != nullptr ? node->object : nullptr;
}

Fingerprint ObjectGraph::relationshipPath(std::string_view id) const {
    const Node* node = nodesById_.find(Fingerprint(id));
    return node != nullptr && node->path ? *node->path : Fingerprint();
}

}  // namespace VandoralDataModel
