#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace Pl {

using InterfaceId = std::string_view;

/// What the host gets from the `GetIAddIn` function of a library that it has loaded. The library owns the object.
class IAddIn {
public:
    static constexpr InterfaceId kInterfaceId = "Pl::IAddIn";

    virtual ~IAddIn() = default;

    /// The C++ name of the add-in's class.
    virtual std::string toString() const;

    /// Called after the library is loaded, and before it is unloaded.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};

/// An add-in without a user interface.
class IServerAddIn : public IAddIn {
public:
    static constexpr InterfaceId kInterfaceId = "Pl::IServerAddIn";

    virtual InterfaceId getInterfaceId() const { return kInterfaceId; }

    /// This object when it offers the interface, else null.
    virtual IAddIn* queryInterface(InterfaceId id) { return isSameOrDerivedFrom(id) ? this : nullptr; }
    virtual bool isSameOrDerivedFrom(InterfaceId id) const;
    virtual std::vector<InterfaceId> getInterfaces() const { return {IAddIn::kInterfaceId, kInterfaceId}; }
};

namespace PathInfo {

/// Where the add-ins' configuration files and their schema lie: "PlAddIns" beside the host library, unless moved.
boost::filesystem::path coreAddInDirectory(bool withTrailingSeparator);

/// The empty path moves it back.
void setCoreAddInDirectory(const boost::filesystem::path& directory);

}  // namespace PathInfo

namespace XMLUtility {

/// Whether both files can be read and the document conforms to the XML schema. Nothing is fetched from the network.
bool schemaValidator(const std::string& documentPath, const std::string& schemaPath);

}  // namespace XMLUtility
}  // namespace Pl
