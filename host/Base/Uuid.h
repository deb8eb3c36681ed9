#pragma once

#include <boost/uuid/uuid.hpp>

#include <string>

namespace Pl {

/// The 36 characters of the usual form, in lower case.
std::string HStringfromUuid(const boost::uuids::uuid& uuid);
std::wstring fromUuid(const boost::uuids::uuid& uuid);

/// The nil UUID for a text that is not one.
boost::uuids::uuid fromString(const std::string& text);

namespace UuidGenerator {

/// The name-based (version 5) UUID of the seed's UTF-8 form in the URL namespace: the same on every run.
boost::uuids::uuid generateSeededUuid(const std::wstring& seed);

}  // namespace UuidGenerator
}  // namespace Pl
