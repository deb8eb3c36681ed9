/*
 * Finds a named object anew on each call, by its id in a sequence, by its identity in a holder, or
 * by a plain address. The factories for the first two give null when there is nothing to name at
 * the start. The id text is read through the same lookup, so it follows whatever rule the handle
 * has for an object that is gone.
 */
#include <VandoralDataModel/Writer/ObjectHandle.h>

namespace Ap::Vdm {
namespace {

using VandoralDataModel::SingleObject;
using VandoralDataModel::VandoralUniqueId;
using VandoralDataModel::VandoralUniqueObject;

class ArrayItemHandle final : public ObjectHandle {
public:
    // The id is read through the member, since the parameter has been moved from by then; this
    // relies on `wrapper_` being declared before `id_`. The index must be valid, which the factory
    // checks.
    ArrayItemHandle(std::shared_ptr<VandoralObjectsArrayWrapperBase> wrapper, std::uint64_t index)
        : wrapper_(std::move(wrapper)), id_(wrapper_->item(index)->id()), hint_(index) {}

    VandoralUniqueObject* object() const override {
        const std::uint64_t size = wrapper_->size();
        // The last known position is tried first. If the object was at 3 and the element at 0 is
        // removed, the search finds it at 2 and remembers that. A sequence that has left its
        // project reports size 0, so no element is touched.
        if (hint_ < size && isAt(hint_)) return wrapper_->item(hint_);
        for (std::uint64_t index = 0; index < size; ++index) {
            if (!isAt(index)) continue;
            hint_ = index;
            return wrapper_->item(index);
        }
        return nullptr;
    }

private:
    bool isAt(std::uint64_t index) const { return wrapper_->item(index)->id() == id_; }

    std::shared_ptr<VandoralObjectsArrayWrapperBase> wrapper_;
    VandoralUniqueId id_;
    mutable std::uint64_t hint_;
};

class HeldObjectHandle final : public ObjectHandle {
public:
    HeldObjectHandle(const SingleObject& holder, Lifeline lifeline)
        : holder_(&holder), held_(holder.heldObject()), lifeline_(std::move(lifeline)) {}

    VandoralUniqueObject* object() const override {
        // A replaced object lives on until the next save, so being alive is not enough.
        const std::shared_ptr<VandoralUniqueObject> held = held_.lock();
        // The lifeline has to be asked before the holder is read, because the holder may be gone
        // with its project.
        return (!lifeline_ || lifeline_()) && holder_->heldObject() == held ? held.get() : nullptr;
    }

private:
    const SingleObject* holder_;
    std::weak_ptr<VandoralUniqueObject> held_;
    Lifeline lifeline_;
};

class StandaloneHandle final : public ObjectHandle {
public:
    explicit StandaloneHandle(VandoralUniqueObject& object) : object_(&object) {}

    VandoralUniqueObject* object() const override { return object_; }

private:
    VandoralUniqueObject* object_;
};

}  // namespace

std::shared_ptr<ObjectHandle> ObjectHandle::createHandleForArrayItem(
    const std::shared_ptr<VandoralObjectsArrayWrapperBase>& wrapper, std::uint64_t index) {
    if (!wrapper || index >= wrapper->size()) return nullptr;
    return std::make_shared<ArrayItemHandle>(wrapper, index);
}

std::shared_ptr<ObjectHandle> ObjectHandle::createHandleForHeldObject(const SingleObject& holder, Lifeline lifeline) {
    auto handle = std::make_shared<HeldObjectHandle>(holder, std::move(lifeline));
    return handle->object() != nullptr ? handle : nullptr;
}

std::shared_ptr<ObjectHandle> ObjectHandle::createHandleForStandaloneProperty(VandoralUniqueObject& object) {
    return std::make_shared<StandaloneHandle>(object);
}

std::string ObjectHandle::objectId() const {
    const VandoralUniqueObject* named = object();
    return named != nullptr ? named->id().text() : std::string();
}

}  // namespace Ap::Vdm
