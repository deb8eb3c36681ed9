#include <DataModel/Serialization/OneJsonFileSerializer.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Serialization/DocumentText.h>

#include <utility>

namespace VandoralDataModel {

bool OneJsonFileSerializer::stageDocuments(ObjectRecords& records) {
    constexpr std::size_t kChunkSize = std::size_t{1024} * 1024;

    StagedFile& file = files().stage(kProjectFileName);
    std::string text(kProjectOpening);
    // The file remembers a failure, so the last write answers for all.
    const Drain drain = [&] {
        if (text.size() < kChunkSize) return;
        file.write(text);
        file.startSync();
        text.clear();
    };
    std::string_view separator;
    for (const ObjectRecord& record : records) {
        if (!record.isToBeWritten()) continue;
        text += std::exchange(separator, kProjectSeparator);
        appendProjectObject(text, record, drain);
        drain();
    }
    return file.write(text.append(kProjectClosing)) && file.sync() && file.close();
}

}  // namespace VandoralDataModel
