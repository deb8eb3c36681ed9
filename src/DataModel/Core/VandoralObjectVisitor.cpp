#include <DataModel/Core/VandoralObjectVisitor.h>

#include <DataModel/Core/VandoralUniqueObject.h>

namespace VandoralDataModel {

void walkObject(VandoralObject& root, VandoralObjectVisitor& visitor) {
    VisitPath path;
    visitObject(root, visitor, path);
}

void visitObject(VandoralObject& object, VandoralObjectVisitor& visitor, VisitPath& path) {
    if (auto* unique = dynamic_cast<VandoralUniqueObject*>(&object)) visitor.visitUniqueObject(*unique, path);
    visitor.visitObject(object, path);
    if (visitor.isDone()) return;

    path.push_back(&object);
    object.visit(visitor, path);
    path.pop_back();
}

}  // namespace VandoralDataModel
