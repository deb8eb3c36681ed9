#pragma once

#include <host/Base/Status.h>
#include <host/Base/UnitTest.h>
#include <host/Kernel/GKMInterface.h>

#include <string>
#include <utility>
#include <vector>

namespace Ap::Vdm::VandoralDataUtils {

// Project folders, for the host's tests of its exports

/// Members of a JSON document that a comparison leaves out: a path such as "data/attributes/Version", and either no
/// condition or one such as "data/type=ApplicationData".
using JsonIgnorePaths = std::vector<std::pair<std::string, std::string>>;

/// What changes from one export of a design to the next, followed by `further`.
JsonIgnorePaths standardVandoralCompareJsonIgnorePaths(const JsonIgnorePaths& further);

/// Compares the JSON documents that both folders have under one name, regardless of generated ids; "project.json" must
/// be in both or in neither. A folder and its twin in the other form thus differ only in the missing "project.json". If
/// they differ, `status` gets a summary and then one error for each difference.
void compareVandoralFolders(Pl::Test::TestContext* context, const std::wstring& firstFolder,
                            const std::wstring& secondFolder, const JsonIgnorePaths& ignorePaths, Pl::Status& status);

/// Replaces `destination` by a copy of `source` without its JSON files other than "project.json". Every failure is an
/// error in `status`. Nothing is touched when one of the folders is, or holds, the other.
void copyVandoralFolder(const std::wstring& source, const std::wstring& destination, Pl::Status& status);

// Kernel tags, by which a solver finds in a kernel file the entities that a study refers to

/// The text of a tag: "<geometry id>:<index>".
std::string makeVandoralAttribute(const std::string& geometryId, unsigned long long index);

/// The entity's tags, oldest first. False when it has none.
bool readGkmVandoralAttributes(const ENTITY* entity, std::vector<std::string>& values);

/// Removes all of them, however many the caller has counted.
void removeGkmVandoralAttributes(ENTITY* entity, unsigned long long count);

/// Adds a tag to those that the entity has.
void writeGkmVandoralAttribute(ENTITY* entity, const std::string& value);

}  // namespace Ap::Vdm::VandoralDataUtils
