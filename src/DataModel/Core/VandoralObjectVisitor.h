#pragma once

#include <deque>

namespace VandoralDataModel {

class BinarySerializer;
class ExternalFile;
class ExternalSerializer;
class VandoralObject;
class VandoralUniqueObject;

/// The objects and containers above the one being visited, the root first.
using VisitPath = std::deque<VandoralObject*>;

/// Is shown a tree depth first, each object's own properties before its inherited ones.
class VandoralObjectVisitor {
public:
    virtual ~VandoralObjectVisitor() = default;

    /// For every object and every container.
    virtual void visitObject(VandoralObject& /*object*/, const VisitPath& /*path*/) {}

    /// For every object that has an id, just before `visitObject`.
    virtual void visitUniqueObject(VandoralUniqueObject& /*object*/, const VisitPath& /*path*/) {}

    /// File-backed members are shown through these alone.
    virtual void visitExternalSerializer(ExternalSerializer& /*member*/, const VisitPath& /*path*/) {}
    virtual void visitBinarySerializer(BinarySerializer& /*member*/, const VisitPath& /*path*/) {}
    virtual void visitExternalFile(ExternalFile& /*member*/, const VisitPath& /*path*/) {}

    /// Asked after each `visitObject`. True keeps the walk out of that object; its siblings are still shown.
    virtual bool isDone() const { return false; }
};

/// Shows `root` and all that it holds to `visitor`.
void walkObject(VandoralObject& root, VandoralObjectVisitor& visitor);

/// One step of a walk: shows `object`, then what it holds.
void visitObject(VandoralObject& object, VandoralObjectVisitor& visitor, VisitPath& path);

}  // namespace VandoralDataModel
