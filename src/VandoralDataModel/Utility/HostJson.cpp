#include <VandoralDataModel/Utility/HostJson.h>

#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/ClassicNumbers.h>

namespace Ap::Vdm::HostJson {

Pl::JSONNode nodeOf(std::string_view text) {
    VandoralDataModel::JsonReadResult read = VandoralDataModel::readWholeJsonText(text);
    if (read.code != VandoralDataModel::MessageCode::Ok) return Pl::JSONNode(Pl::JSONRef());
    return Pl::JSONNode(Pl::JSONRef(&read.value));
}

std::string compactTextOf(const Pl::JSONNode& node) {
    // The host's writer formats real numbers with the C library, which follows the thread's locale.
    const VandoralDataModel::ClassicNumbers classicNumbers;
    return node.stringify(false);
}

}  // namespace Ap::Vdm::HostJson
