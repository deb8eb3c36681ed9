#include <DataModel/Serialization/OneJsonFileSerializer.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Serialization/DocumentText.h>

#include <utility>

namespace VandoralDataModel {

bool OneJsonFileSerializer::stageDocuments(ObjectRecords& records) {
    constexpr std::size_t kChunkSize = std::size_t{256} * 1024;

    StagedFile& file = files().stage(kProjectFileName);
    std::string text(kProjectOpening);
    std::string_view separator;
    for (const ObjectRecord& record : records) {
        if (!record.isToBeWritten()) continue;
        text += std::exchange(separator, kProjectSeparator);
        appendProjectObject(text, record);
        if (text.size() < kChunkSize) continue;
        if (!file.write(text)) return false;
        text.clear();
    }
    return file.write(text.append(kProjectClosing)) && file.sync() && file.close();
}

}  // namespace VandoralDataModel
