/*
 * Wraps Boost's UUID text conversions and derives a repeatable UUID from a seed by hashing it.
 */
#include <host/Base/Uuid.h>

#include <host/Base/Text.h>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <stdexcept>

namespace Pl {

std::string HStringfromUuid(const boost::uuids::uuid& uuid) { return boost::uuids::to_string(uuid); }

std::wstring fromUuid(const boost::uuids::uuid& uuid) { return boost::uuids::to_wstring(uuid); }

boost::uuids::uuid fromString(const std::string& text) {
    try {
        return boost::uuids::string_generator()(text);
    } catch (const std::runtime_error&) {
        // The parser throws on malformed text, which ends here as nil. A caller cannot tell that
        // result from the parsed text of the nil UUID itself.
        return boost::uuids::nil_uuid();
    }
}

boost::uuids::uuid UuidGenerator::generateSeededUuid(const std::wstring& seed) {
    return boost::uuids::name_generator_sha1(boost::uuids::ns::url())(ToHString(seed));
}

}  // namespace Pl
