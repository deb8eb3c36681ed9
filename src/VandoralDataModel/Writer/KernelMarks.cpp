/*
 * Takes a snapshot of a body and its lumps, faces, edges and vertices, one record per entity in a
 * fixed order, so that two snapshots compare equal only if their records match position by
 * position.
 */
#include <VandoralDataModel/Writer/KernelMarks.h>

#include <DataModel/Core/Constants.h>

namespace Ap::Vdm {

namespace Kernel = Pl::GKMInterface;

KernelMarks KernelMarks::of(BODY* body) {
    KernelMarks marks;
    marks.add(body);
    std::vector<LUMP*> lumps;
    std::vector<FACE*> faces;
    std::vector<EDGE*> edges;
    std::vector<VERTEX*> vertices;
    Kernel::getLumpsFromBody(body, lumps);
    Kernel::getFacesFromBody(body, faces);
    Kernel::getEdgesFromBody(body, edges);
    Kernel::getVerticesFromBody(body, vertices);
    for (const LUMP* lump : lumps) marks.add(lump);
    for (const FACE* face : faces) marks.add(face);
    // Only edges are asked for this mark; the records of other entities keep false.
    for (const EDGE* edge : edges) marks.add(edge, Kernel::hasNoMergeAttrib(edge));
    for (const VERTEX* vertex : vertices) marks.add(vertex);
    return marks;
}

void KernelMarks::add(const ENTITY* entity, bool noMerge) {
    OfEntity& marks = entities_.emplace_back();
    marks.noMerge = noMerge;
    int pid = 0;
    // An entity without a number keeps an empty optional, which differs from a number that is 0.
    if (Kernel::getPidIndex(entity, pid)) marks.pid = pid;
    Kernel::findGenericNameAttributes(entity, kBodyNameAttribute, marks.names);
    Kernel::findGenericNameAttributes(entity, VandoralDataModel::gkmTagAttributeName, marks.tags);
}

}  // namespace Ap::Vdm
