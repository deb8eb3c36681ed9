#pragma once

#include <DataModel/Containers/VandoralObjectsArray.h>
#include <DataModel/Containers/VandoralPtr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Ap::Vdm {

/// The host's way to name an object that it has had created. A handle owns nothing: once its object has left the
/// project, or the project is gone, it gives null.
class ObjectHandle : public std::enable_shared_from_this<ObjectHandle> {
public:
    /// Tells whether a container is still part of its project; it is touched only then. Without one, the container
    /// must outlive its handles.
    using Lifeline = std::function<bool()>;

    /// A view of an object sequence that hides the class of its elements.
    class VandoralObjectsArrayWrapperBase {
    public:
        virtual ~VandoralObjectsArrayWrapperBase() = default;

        virtual std::uint64_t size() const = 0;

        /// `index` must be below `size`.
        virtual VandoralDataModel::VandoralUniqueObject* item(std::uint64_t index) const = 0;
    };

    template <class T>
    class VandoralObjectsArrayWrapper : public VandoralObjectsArrayWrapperBase {
    public:
        explicit VandoralObjectsArrayWrapper(VandoralDataModel::VandoralObjectsArray<T>& sequence,
                                             Lifeline lifeline = {})
            : sequence_(&sequence), lifeline_(std::move(lifeline)) {}

        /// 0 once the sequence has left its project.
        std::uint64_t size() const override { return !lifeline_ || lifeline_() ? sequence_->size() : 0; }
        VandoralDataModel::VandoralUniqueObject* item(std::uint64_t index) const override {
            return &(*sequence_)[index];
        }

    private:
        VandoralDataModel::VandoralObjectsArray<T>* sequence_;
        Lifeline lifeline_;
    };

    /// A handle that follows the element at `index` by its id, wherever in the sequence it moves. Empty when there is
    /// no such element, as for the -1 of a refused append.
    static std::shared_ptr<ObjectHandle> createHandleForArrayItem(
        const std::shared_ptr<VandoralObjectsArrayWrapperBase>& wrapper, std::uint64_t index);

    /// A handle on what `holder` holds now, which gives null once that is replaced. Empty when it holds nothing.
    static std::shared_ptr<ObjectHandle> createHandleForHeldObject(const VandoralDataModel::SingleObject& holder,
                                                                   Lifeline lifeline);

    /// A handle on an object that the caller keeps alive for as long as the handle is used.
    static std::shared_ptr<ObjectHandle> createHandleForStandaloneProperty(
        VandoralDataModel::VandoralUniqueObject& object);

    virtual ~ObjectHandle() = default;

    virtual VandoralDataModel::VandoralUniqueObject* object() const = 0;

    /// Empty when the object is gone.
    std::string objectId() const;
};

/// A handle on the element at `index`, which may be what `addCopy` gave.
template <class T>
std::shared_ptr<ObjectHandle> makeArrayItemHandle(VandoralDataModel::VandoralObjectsArray<T>& sequence,
                                                  std::int64_t index, ObjectHandle::Lifeline lifeline) {
    return ObjectHandle::createHandleForArrayItem(
        std::make_shared<ObjectHandle::VandoralObjectsArrayWrapper<T>>(sequence, std::move(lifeline)),
        static_cast<std::uint64_t>(index));
}

}  // namespace Ap::Vdm
