#pragma once

#include <DataModel/Core/VandoralUniqueObject.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VandoralDataModel {

struct Link;

/// What the containers of objects have in common: an element class, and the way from a link to an object of it.
class ObjectContainer : public VandoralObject {
public:
    /// True also for a container that has been changed.
    bool shouldWrite(std::uint32_t flags) const override;

protected:
    using ObjectPointer = std::shared_ptr<VandoralUniqueObject>;

    /// The outcome of following a link.
    struct Followed {
        int code = 0;
        ObjectPointer object = nullptr;  ///< Empty after an error, and if the object is deferred.
    };

    ObjectContainer() = default;
    ObjectContainer(const ObjectContainer&) = default;

    /// Leaves the target `Modified`, unless the source is `New`.
    ObjectContainer& operator=(const ObjectContainer& other);

    virtual ClassDescriptor elementClass() const = 0;

    /// Whether `object` is of the element class or of one derived from it.
    bool accepts(const VandoralObject& object) const;

    /// Empty if `object` is not of the element class.
    ObjectPointer cloneElement(const VandoralObject& object) const;

    /// The "data" that the owner's relationships hold for `property`; null if they have no entry for it, or on failure.
    int findLinks(VandoralCache& cache, const PropertyDescriptor& property, const VandoralUniqueId& ownerId,
                  VandoralMessages& messages, const Json::Value*& data) const;

    /// Reads `entry` into `link`, then creates and reads the object that it names. A type that this version does not
    /// know becomes an object of the element class that carries what it cannot read.
    Followed follow(VandoralCache& cache, const Json::Value& entry, Link& link, const VandoralUniqueId& ownerId,
                    VandoralMessages& messages, const LoadOptions& options) const;

    /// The name in `embedded` of the class to read it as: `fallback` if it has none, nothing if it is malformed.
    static std::optional<std::string> embeddedClassName(const Json::Value& embedded, const char* fallback);

    int reportWrongType(VandoralMessages& messages, const std::string& type) const;
    int reportBadSyntax(VandoralMessages& messages, const VandoralUniqueId& ownerId, const char* detail = "") const;
    static std::string badSyntaxText(const VandoralUniqueId& ownerId, const char* detail);

    /// Adds a message about the object that a link names by `linkedId`, or, where that names none, about the owner.
    int reportOnLink(VandoralMessages& messages, int code, std::string text, const std::string& linkedId,
                     const VandoralUniqueId& ownerId) const;

    /// Records the link from the owner to `object`.
    int saveLink(const SaveRequest& request, VandoralUniqueObject& object, bool inOwnFile) const;

    /// Notes that an assignment puts `object` out. Its files stay, but a per-link file must not bring it back.
    void noteDisplaced(const VandoralUniqueObject& object);

    /// Has the links to the objects that have left taken out of the folder, and with `deleteFiles` their files too.
    void saveRemovals(const SaveRequest& request, bool deleteFiles);

    /// False while a partial load has left objects out, which a save would lose.
    bool canBeSaved() const { return state() != ObjectState::PartiallyLoaded && !hasDeferredObjects_; }
    void setHasDeferredObjects(bool value) { hasDeferredObjects_ = value; }

private:
    bool hasDeferredObjects_ = false;
    std::vector<VandoralUniqueId> displacedIds_;
};

}  // namespace VandoralDataModel
