#pragma once

#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Serialization/VandoralCache.h>

#include <memory>
#include <string>
#include <vector>

// The steps of `loadProjectFromPath`.

namespace VandoralDataModel {

/// A load context, or the reason why there is none.
struct FolderReadResult {
    VandoralMessage message = {};
    std::unique_ptr<VandoralCache> cache = nullptr;
};

/// Whether a folder scan reads the file of that name to look for object documents: one that ends in ".json", in any
/// letter case, and is neither "project.json" nor an attached file.
bool isScannedForDocuments(const std::string& name);

/// Whether `file` is the separate document of one object.
bool isObjectDocument(const Json::Value& file);

FolderReadResult openOneFileProject(const std::string& path, std::unique_ptr<OpenFolder> heldFolder = nullptr);

/// Opens a folder in either form, or its "project.json". Appends `id` to `candidates`; if that is undefined, the ids of
/// the separate documents that fit `rootType`, which is in lower case.
FolderReadResult readProjectFolder(const std::string& folder, const std::string& rootType,
                                   std::vector<std::string>& candidates, const VandoralUniqueId& id,
                                   bool listRelationshipFiles);

/// Fails on a malformed "Version" and on a higher major one. A document without any passes.
int checkProjectVersion(const VandoralObject& root, const Json::Value& document, VandoralMessages& messages);

/// Fills `root` from the document with that id, or from the one that `path` leads to if `id` is undefined. Adds to
/// `messages`. Success is `Ok`, or the code of the first warning.
int loadProject(VandoralObject& root, const std::string& path, const VandoralUniqueId& id, VandoralMessages& messages,
                const LoadOptions& options = {});

}  // namespace VandoralDataModel
