#pragma once

// The whole public interface of the data model.

#include <DataModel/Comparison/FolderComparison.h>
#include <DataModel/Core/Constants.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralJson.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueObject.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Stamps.h>
#include <DataModel/Platform/Syncs.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Platform/Uuid.h>
#include <DataModel/Project/ProjectFiles.h>
#include <DataModel/Project/ProjectLoading.h>
#include <DataModel/Project/TextDumps.h>
#include <DataModel/Schema/Schema.h>
#include <DataModel/Serialization/BinaryFiles.h>
#include <DataModel/Serialization/FileCleanup.h>
#include <DataModel/Serialization/ForwardCompatibility.h>
#include <DataModel/Serialization/OneJsonFileSerializer.h>
#include <DataModel/Serialization/SeparatedJsonFilesSerializer.h>
