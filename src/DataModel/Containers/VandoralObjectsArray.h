#pragma once

#include <DataModel/Containers/ObjectContainer.h>
#include <DataModel/Core/IdMap.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace VandoralDataModel {

/// All that a sequence of objects does without knowing their class. While it is `PartiallyLoaded` it refuses changes.
class ObjectSequence : public ObjectContainer {
public:
    std::vector<VandoralUniqueId> unloadedIds;   ///< Of the elements that a partial load has left out.
    std::vector<ObjectPointer> addedElements;    ///< Since the last save.
    std::vector<RemovedObject> removedElements;  ///< Since the last save, which is to delete their files.

    virtual std::size_t size() const = 0;
    bool empty() const { return size() == 0; }

    /// The element at `index`, for code that does not know its class.
    virtual VandoralUniqueObject& objectAt(std::size_t index) const = 0;

    /// Appends a clone of `object` and gives its index. Gives -1, changing nothing, if it is not of the element class
    /// or an element has its id.
    std::int64_t addCopy(const VandoralObject& object);

    /// The same in constant time, for a caller who knows that no element has the id, as for an object just made.
    std::int64_t addCopyOfNew(const VandoralObject& object);

    /// False if there is no such element. Its files stay until the next save.
    bool removeAt(std::size_t index, const RemovalInfo& info = {});

    bool containsId(const VandoralUniqueObject& object) const { return indexOf(object.id().text()) >= 0; }

    /// The index of the element with that id, or -1.
    std::int64_t indexOf(std::string_view id) const;

    /// Compares the elements in order. Throws `std::bad_cast` if `other` is a container of another kind.
    bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                 bool compareFileContents = false) const override;

    bool isArray() const override { return true; }
    void visit(VandoralObjectVisitor& visitor, VisitPath& path) override;
    std::vector<RemovedObject> removedObjects() const override { return removedElements; }

    /// Both add to what the sequence holds, and drop an element whose id it has already. The first reads elements that
    /// are embedded in the owner's attributes, a form that is never written.
    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;
    int loadRelationships(VandoralCache& cache, const PropertyDescriptor& property, const VandoralUniqueId& ownerId,
                          VandoralMessages& messages, const LoadOptions& options) override;

    int save(const SaveRequest& request) override;

protected:
    ObjectSequence() = default;
    ObjectSequence(const ObjectSequence&) = default;

    /// The target keeps its own three lists.
    ObjectSequence& operator=(const ObjectSequence& other);

    /// `object` is of the element class.
    virtual void pushBack(ObjectPointer object) = 0;
    virtual ObjectPointer takeAt(std::size_t index) = 0;

private:
    using IdSet = IdMap<std::monostate>;

    std::string messageContext() const override;

    IdSet heldIds() const;
    void appendUnlessHeld(ObjectPointer object, IdSet& held);
    int readElement(VandoralCache& cache, const Json::Value& item, VandoralMessages& messages,
                    const LoadOptions& options, IdSet& held);
    int loadElements(VandoralCache& cache, const Json::Value& links, const VandoralUniqueId& ownerId,
                     VandoralMessages& messages, const LoadOptions& options);
    int saveElements(const SaveRequest& request);
    /// Whether the files of every removed element are in the folder and the form of this save.
    bool areRemovalsInPlace(IVandoralSerializer& serializer) const;
};

/// A sequence of objects of class `T` or derived from it. A copy of the sequence holds the very same objects.
template <class T>
class VandoralObjectsArray final : public ObjectSequence {
public:
    /// Never empty pointers, and no id twice. Change the sequence through its operations, which tell the next save.
    std::vector<std::shared_ptr<T>> elements;

    std::size_t size() const override { return elements.size(); }
    VandoralUniqueObject& objectAt(std::size_t index) const override { return *elements[index]; }

    T& operator[](std::size_t index) const { return *elements[index]; }
    auto begin() const { return elements.begin(); }
    auto end() const { return elements.end(); }

    /// False for the end position.
    bool erase(typename std::vector<std::shared_ptr<T>>::const_iterator position, const RemovalInfo& info = {}) {
        return removeAt(static_cast<std::size_t>(position - elements.begin()), info);
    }

    /// The elements of class `U` or derived from it, in order.
    template <class U>
    std::vector<std::shared_ptr<U>> getAllOfType() const {
        std::vector<std::shared_ptr<U>> matches;
        for (const std::shared_ptr<T>& element : elements) {
            if (auto match = std::dynamic_pointer_cast<U>(element)) matches.push_back(std::move(match));
        }
        return matches;
    }

    /// Empty if there is none.
    template <class U>
    std::shared_ptr<U> getFirstOfType() const {
        for (const std::shared_ptr<T>& element : elements) {
            if (auto match = std::dynamic_pointer_cast<U>(element)) return match;
        }
        return nullptr;
    }

private:
    ClassDescriptor elementClass() const override { return T::staticClassDescriptor(); }
    void pushBack(ObjectPointer object) override { elements.push_back(std::static_pointer_cast<T>(std::move(object))); }

    ObjectPointer takeAt(std::size_t index) override {
        ObjectPointer taken = std::move(elements[index]);
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
        return taken;
    }
};

}  // namespace VandoralDataModel
