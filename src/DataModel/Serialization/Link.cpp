#include <DataModel/Serialization/Link.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Serialization/LoadedFile.h>
#include <DataModel/Serialization/VandoralCache.h>

namespace VandoralDataModel {

std::optional<Link> Link::read(const Json::Value& entry, bool mayLackType) {
    const Json::Value* idMember = findMember(entry, "id");
    const Json::Value* typeMember = findMember(entry, "type");
    if (typeMember == nullptr && mayLackType) typeMember = &Json::Value::nullSingleton();
    if (idMember == nullptr || typeMember == nullptr) return std::nullopt;

    std::optional<std::string> id = textOf(*idMember);
    std::optional<std::string> type = textOf(*typeMember);
    // Type names travel as C strings, so one with a zero byte would be written back as another.
    if (!id || !type || type->find('\0') != std::string::npos) return std::nullopt;
    return Link{std::move(*id), std::move(*type)};
}

bool Link::lacksType(const Json::Value& entry) { return memberOf(entry, "type").isNull(); }

Json::Value Link::toJson() const {
    Json::Value entry;
    entry["id"] = id;
    entry["type"] = type;
    return entry;
}

int Link::fetch(VandoralCache& cache, const Json::Value*& document, const VandoralObject* reader,
                const std::function<int(int code, std::string text)>& report) const {
    if (!VandoralUniqueId::isValidText(id)) return report(MessageCode::InvalidId, invalidIdText(id));
    const int code =
        reader != nullptr ? cache.documentToRead(id, *reader, document) : cache.objectDocument(id, document);
    if (code == MessageCode::Ok) return code;
    // The cache refuses no file by that code but one that leads out of the folder: the document, its relationships
    // file or a link file of it.
    if (code == MessageCode::PathNotFile && !cache.unreadLinkOut().empty()) {
        return report(code, "Cannot get object: \"" + splitPath(cache.unreadLinkOut()).fileName() +
                                "\": " + LoadedFile::kLeadsOut);
    }
    return report(code, "Cannot get object: \"" + documentFileName(id) + "\"");
}

}  // namespace VandoralDataModel
