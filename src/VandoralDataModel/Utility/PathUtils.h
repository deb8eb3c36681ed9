#pragma once

#include <host/Base/ObjectPath.h>

#include <boost/uuid/uuid.hpp>

#include <string>
#include <vector>

namespace Pl {
class Segment;
}

/// Object paths live only in memory; a path text is their stored form. "0-12:40+7+64" holds a flag that is 1 when the
/// body is an overriding one, the ids of the path's entities other than components and collections, and then, for a
/// qualified path, the qualifier and the client type.
namespace Ap::Vdm::PathUtils {

/// Empty when the path has nothing to write.
std::string getPathTextFromObjectPath(const Pl::ObjectPath& path);

/// The end of that text, such as "+7+64"; empty for a path that is not qualified.
std::string qualifierText(const Pl::ObjectPath& path);

/// A path without a client type is taken for a body's, and is changed to say so.
std::string getBase64PathTextFromObjectPath(Pl::ObjectPath& path);

/// Appends the text's numbers to `ids`. False when they are too few for a path. Throws `boost::bad_lexical_cast` for
/// a piece that is not a number.
bool parsePathText(const std::string& text, std::vector<unsigned long long>& ids, bool& qualified);

/// Rebuilds a path, looking its first entity up in `segment`. On failure `path` is empty.
bool getObjectPathFromPathTextIds(Pl::Segment* segment, const std::vector<unsigned long long>& ids, bool qualified,
                                  Pl::ObjectPath& path);

/// The two steps above in one; it throws what the first throws.
bool getObjectPathFromPathText(Pl::Segment* segment, const std::string& text, Pl::ObjectPath& path);

/// The same for the same path of the same design, on every run. It names a body's kernel file.
boost::uuids::uuid objectPathUuid(const Pl::ObjectPath& path);

/// From a body's `objectPathUuid`, the id of its geometry.
boost::uuids::uuid transformNameForGeometry(const boost::uuids::uuid& pathUuid);

}  // namespace Ap::Vdm::PathUtils
