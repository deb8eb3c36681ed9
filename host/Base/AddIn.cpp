/*
 * Names an add-in's class at run time, tells which interfaces it offers, locates the configuration
 * folder and validates XML through libxml2. The folder is a default fixed at load, unless a path
 * set later overrides it. In validation each libxml2 object goes into a smart pointer, so an early
 * return frees what was already made.
 */
#include <host/Base/AddIn.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <boost/core/demangle.hpp>
#include <boost/filesystem/operations.hpp>

#include <dlfcn.h>
#include <algorithm>
#include <memory>
#include <typeinfo>

namespace Pl {
namespace {

// dladdr reports the library that contains the address of `anchor`, so the static must be defined
// in the host library itself. When the lookup fails the path is empty, and the default becomes the
// relative "PlAddIns".
boost::filesystem::path besideThisLibrary() {
    static const char anchor = 0;
    Dl_info library{};
    if (dladdr(&anchor, &library) == 0) return {};
    return boost::filesystem::absolute(library.dli_fname).parent_path();
}

// Settled at load, since the library's path may be relative to a working directory that later changes.
const boost::filesystem::path kDefaultDirectory = besideThisLibrary() / "PlAddIns";
boost::filesystem::path movedDirectory;

template <class T>
std::unique_ptr<T, void (*)(T*)> own(T* resource, void (*release)(T*)) {
    return {resource, release};
}

auto readXml(const std::string& path) { return own(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET), xmlFreeDoc); }

}  // namespace

std::string IAddIn::toString() const { return boost::core::demangle(typeid(*this).name()); }

// Ids compare as text, not by address, so an equal id from another library matches too.
bool IServerAddIn::isSameOrDerivedFrom(InterfaceId id) const {
    const std::vector<InterfaceId> interfaces = getInterfaces();
    return std::find(interfaces.begin(), interfaces.end(), id) != interfaces.end();
}

boost::filesystem::path PathInfo::coreAddInDirectory(bool withTrailingSeparator) {
    boost::filesystem::path directory = movedDirectory.empty() ? kDefaultDirectory : movedDirectory;
    directory.remove_trailing_separator();
    if (withTrailingSeparator) directory += '/';
    return directory;
}

void PathInfo::setCoreAddInDirectory(const boost::filesystem::path& directory) { movedDirectory = directory; }

bool XMLUtility::schemaValidator(const std::string& documentPath, const std::string& schemaPath) {
    const auto document = readXml(documentPath);
    const auto schemaDocument = readXml(schemaPath);
    if (!document || !schemaDocument) return false;
    // Each object from here on needs an earlier one, and destruction in reverse order releases the
    // users first.
    const auto parser = own(xmlSchemaNewDocParserCtxt(schemaDocument.get()), xmlSchemaFreeParserCtxt);
    const auto schema = own(xmlSchemaParse(parser.get()), xmlSchemaFree);
    if (!schema) return false;
    const auto validator = own(xmlSchemaNewValidCtxt(schema.get()), xmlSchemaFreeValidCtxt);
    // Zero means valid; violations and internal errors give other codes.
    return xmlSchemaValidateDoc(validator.get(), document.get()) == 0;
}

}  // namespace Pl
