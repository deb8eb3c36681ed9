#pragma once

#include <DataModel/Containers/ObjectContainer.h>

#include <memory>

namespace VandoralDataModel {

/// All that the holder of a single object does without knowing its class. While it is `PartiallyLoaded` it refuses
/// changes.
class SingleObject : public ObjectContainer {
public:
    VandoralUniqueId pendingId;    ///< Of the object that a partial load has left out; until then a random one.
    ObjectPointer storedObject;    ///< The object as of the last load or save, until another one is set.
    ObjectPointer replacedObject;  ///< That object from then on; the next save deletes its files.

    /// The held object or an empty pointer, for code that does not know its class.
    virtual ObjectPointer heldObject() const = 0;

    /// Holds a clone of `object`. False, changing nothing, if it is not of the element class or has the held one's id.
    bool set(const VandoralUniqueObject& object);

    /// Compares the held objects. `other` may also be such an object itself.
    bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                 bool compareFileContents = false) const override;

    bool isPtr() const override { return true; }
    void visit(VandoralObjectVisitor& visitor, VisitPath& path) override;
    std::vector<RemovedObject> removedObjects() const override;

    /// Reads an object that is embedded in the owner's attributes, a form that is never written. Unless that names a
    /// fitting class, the holder ends up empty.
    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;

    int loadRelationships(VandoralCache& cache, const PropertyDescriptor& property, const VandoralUniqueId& ownerId,
                          VandoralMessages& messages, const LoadOptions& options) override;
    int save(const SaveRequest& request) override;

protected:
    SingleObject() = default;
    SingleObject(const SingleObject&) = default;

    /// The target keeps its own `pendingId`.
    SingleObject& operator=(const SingleObject& other);

    /// `object` is of the element class, or empty.
    virtual void hold(ObjectPointer object) = 0;
    bool replace(ObjectPointer object);

private:
    std::string messageContext() const override;
};

/// At most one object, of class `T` or derived from it. A copy of the holder holds the very same object.
template <class T>
class VandoralPtr final : public SingleObject {
public:
    /// Replace it through `set` or `setObject`, which tell the next save.
    std::shared_ptr<T> object;

    /// Holds `newObject` itself, or nothing if it is empty.
    bool setObject(const std::shared_ptr<T>& newObject) { return replace(newObject); }

    ObjectPointer heldObject() const override { return object; }

    T* get() const { return object.get(); }
    T* operator->() const { return object.get(); }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

private:
    ClassDescriptor elementClass() const override { return T::staticClassDescriptor(); }
    void hold(ObjectPointer newObject) override { object = std::static_pointer_cast<T>(std::move(newObject)); }
};

}  // namespace VandoralDataModel
