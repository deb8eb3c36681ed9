#pragma once

// The steps that the study builder's operations have in common.

#include <VandoralDataModel/Writer/WriterStudy.h>

#include <type_traits>

namespace Ap::Vdm {

template <class Object, class Fill>
WriterStudy::Handle WriterStudy::appendAttribute(const Targets& targets, Fill fill) const {
    Object attribute;
    fill(attribute);
    assignAttributeToGeometries(targets, attribute);
    return makeArrayItemHandle(study_->getAttributes(), study_->getAttributes().addCopyOfNew(attribute), isInProject_);
}

template <class Object, class Base, class Fill>
WriterStudy::Handle WriterStudy::appendForLoadCase(Sequence<Base>& sequence, const std::string& name,
                                                   const char* caption, const Targets& targets, Fill fill) const {
    const VandoralDataModel::VandoralUniqueId loadCaseId = currentLoadCaseId();
    if (loadCaseId.isUndefined()) return nullptr;

    Object object;
    object.setName(name);
    object.setDescription(caption);
    object.setLoadCaseId(loadCaseId);
    if constexpr (std::is_void_v<std::invoke_result_t<Fill, Object&>>) {
        fill(object);
    } else if (!fill(object)) {
        return nullptr;
    }
    assignAttributeToGeometries(targets, object);
    return makeArrayItemHandle(sequence, sequence.addCopyOfNew(object), isInProject_);
}

template <class Object, class Fill>
WriterStudy::Handle WriterStudy::appendLoad(const std::string& name, const char* caption, const Targets& targets,
                                            Fill fill) const {
    return appendForLoadCase<Object>(loads(), name, caption, targets, fill);
}

template <class Object, class Fill>
WriterStudy::Handle WriterStudy::appendConstraint(const std::string& name, const char* caption, const Targets& targets,
                                                  Fill fill) const {
    return appendForLoadCase<Object>(constraints(), name, caption, targets, fill);
}

/// Appends a copy to the sequence that `sequenceOf` picks in the object that `owner` names. The handle reaches that
/// sequence only through `owner`, so it gives null once the owner is gone. Empty when it is gone already.
template <class Owner, class T>
std::shared_ptr<ObjectHandle> appendWithin(const std::shared_ptr<ObjectHandle>& owner,
                                           VandoralDataModel::VandoralObjectsArray<T>& (Owner::*sequenceOf)(),
                                           const VandoralDataModel::VandoralObject& object) {
    auto* held = owner ? dynamic_cast<Owner*>(owner->object()) : nullptr;
    if (held == nullptr) return nullptr;
    auto& sequence = (held->*sequenceOf)();
    return makeArrayItemHandle(sequence, sequence.addCopy(object),
                               [owner, held] { return dynamic_cast<Owner*>(owner->object()) == held; });
}

}  // namespace Ap::Vdm
