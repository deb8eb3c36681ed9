/*
 * Gathers the ids that a document's relationships link to, and follows them from document to
 * document on a stack of its own, with the caller's function deciding where to go on.
 */
#include <DataModel/Core/KeptData.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralUniqueId.h>

namespace VandoralDataModel {

std::vector<std::string> linkedIds(const Json::Value& relationships) {
    std::vector<std::string> ids;
    if (!relationships.isObject()) return ids;

    const auto addLink = [&](const Json::Value& link) {
        std::string id = memberText(link, "id");
        if (VandoralUniqueId::isValidText(id, /*allowUndefined=*/false)) ids.push_back(std::move(id));
    };
    for (const Json::Value& entry : relationships) {
        const Json::Value& data = memberOf(entry, "data");
        if (!data.isArray()) {
            addLink(data);
            continue;
        }
        for (const Json::Value& link : data) addLink(link);
    }
    return ids;
}

void walkDocuments(const std::vector<std::string>& ids,
                   const std::function<const Json::Value*(const std::string& id)>& enter) {
    // Reversed, so that the first id lies on top: A, B go in as B, A, and A is walked with all
    // below it before B.
    std::vector<std::string> stack(ids.rbegin(), ids.rend());
    while (!stack.empty()) {
        const Json::Value* document = enter(stack.back());
        // Only after `enter` has returned, since it was given a reference to this very string.
        stack.pop_back();
        if (document == nullptr) continue;
        const std::vector<std::string> next = linkedIds(memberOf(*document, "relationships"));
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
}

}  // namespace VandoralDataModel
