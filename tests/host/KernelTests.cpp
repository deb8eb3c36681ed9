/*
 * Exercises the kernel interface on small solids and sheets: counting and measuring entities,
 * copying, moving, approximating, saving, reading back and comparing. Bodies are held by
 * OwnedBody, while the faces, edges and vertices found in them are plain pointers that belong to
 * their body. Several tests pair entities of two bodies by their position in the listings, so they
 * depend on a listing order that survives each operation. Expected values follow from the drilled
 * plate, a 10 by 6 by 1 box with a hole of radius 0.5 about (3, 2).
 */
#include <Support/ScratchFolder.h>
#include <Support/Shapes.h>

#include <numbers>

namespace {

using namespace Pl::GKMInterface;
using Pl::Shape;
using Support::IsAt;
using Support::listed;
using testing::ElementsAre;

constexpr double kQuarterTurn = std::numbers::pi / 2;

// Returns the first listed face within 1e-6 of the point, or null if there is none. On a shared
// edge the listing order would decide, so pass a point inside the wanted face, in the body's
// current position.
FACE* faceAt(BODY* body, const VxGePoint3d& point) {
    for (FACE* face : listed(getFacesFromBody, body)) {
        if (distanceToEntity(face, point) < 1e-6) return face;
    }
    return nullptr;
}

// The caller owns the result. A failed copy is only recorded and the test goes on, since
// ASSERT_TRUE cannot be used in a function that returns a value.
OwnedBody copyOf(const BODY* body) {
    BODY* copy = nullptr;
    EXPECT_TRUE(deepCopy(body, copy));
    return OwnedBody(copy);
}

// Gives -1 if the lookup leaves the number untouched. The marks set in these tests are -7 or from
// 0 up, so none can be mistaken for it.
int pidOf(const ENTITY* entity) {
    int number = -1;
    getPidIndex(entity, number);
    return number;
}

TEST(Kernel, TellsSolidsFromSheets) {
    const OwnedBody plate = Support::drilledPlate().makeBody();
    // Six sides and the hole's wall make 7 faces. The box's 12 edges, two rims and the wall's seam
    // make 15, and 8 corners with one vertex on each rim make 10.
    EXPECT_EQ(listed(getFacesFromBody, plate.get()).size(), 7);
    EXPECT_EQ(countEdgesInBody(plate.get()), 15);
    EXPECT_EQ(listed(getVerticesFromBody, plate.get()).size(), 10);
    EXPECT_EQ(listed(getLumpsFromBody, plate.get()).size(), 1);
    EXPECT_TRUE(isSolidBody(plate.get()) && isClosedBody(plate.get()));
    EXPECT_FALSE(isFaceDoubleSided(faceAt(plate.get(), {8, 3, 1})));

    // The slot from x = 6 to 7 overshoots the plate in y and z, so it parts it into two lumps that
    // remain one solid body.
    const OwnedBody halves = Support::drilledPlate().cut(Shape::box({6, -1, -1}, {7, 7, 2})).makeBody();
    EXPECT_EQ(listed(getLumpsFromBody, halves.get()).size(), 2);
    EXPECT_TRUE(isSolidBody(halves.get()));

    const OwnedBody sheet = Shape::sheet({0, 0, 0}, {2, 0, 0}, {0, 3, 0}).makeBody();
    EXPECT_FALSE(isSolidBody(sheet.get()) || isClosedBody(sheet.get()));
    EXPECT_TRUE(isFaceDoubleSided(faceAt(sheet.get(), {1, 1, 0})));
    // A box without height is refused when the shape is made, before any body is asked for.
    EXPECT_THROW(Shape::box({0, 0, 0}, {1, 1, 0}), std::runtime_error);
}

TEST(Kernel, MeasuresAMovedCopyAndLeavesTheOriginal) {
    const OwnedBody plate = Support::drilledPlate().makeBody();
    const OwnedBody copy = copyOf(plate.get());
    // Looked up in the position before the move. The pointer stays usable afterwards because
    // transformBody changes the copy in place.
    FACE* hole = faceAt(copy.get(), {3.5, 2, 0.5});
    Pl::Status status;
    const auto placement = VxGeMatrix3d::translation({0, 0, 5}) * VxGeMatrix3d::rotation(kQuarterTurn, {0, 0, 1});
    ASSERT_TRUE(transformBody(copy.get(), placement, status));

    double radius = 0;
    VxGePoint3d start;
    VxGeVector3d axis;
    bool convex = true;
    ASSERT_TRUE(getCylinderInfo(hole, radius, start, axis, convex));
    EXPECT_EQ(radius, 0.5);
    // The axis foot (3, 2, 0) turns to (-2, 3, 0) and is lifted to z = 5; the turn about z leaves
    // the axis direction alone.
    EXPECT_THAT(start, IsAt(-2, 3, 5));
    EXPECT_THAT(axis, IsAt(0, 0, 1));
    // The material lies outside the hole's wall, so it is not convex; the pin below, with its
    // material inside, is.
    EXPECT_FALSE(convex);
    // A flat face is reported by the return value. Finding it at its old place also shows that the
    // original was not moved.
    EXPECT_FALSE(getCylinderInfo(faceAt(plate.get(), {8, 3, 1}), radius, start, axis, convex));

    VxGeVector3d normal;
    ASSERT_TRUE(getFaceNormal(hole, {-2, 3.5, 5.5}, normal));
    // Normals point out of the material: at the wall's point 0.5 beyond the axis in y that means
    // back towards the axis, and on the underside it means down.
    EXPECT_THAT(normal, IsAt(0, -1, 0));
    ASSERT_TRUE(getFaceNormal(faceAt(plate.get(), {8, 3, 0}), {8, 3, 0}, normal));
    EXPECT_THAT(normal, IsAt(0, 0, -1));

    const OwnedBody pin = Shape::cylinder({0, 0, 0}, {0, 0, 4}, 2).makeBody();
    ASSERT_TRUE(getCylinderInfo(faceAt(pin.get(), {2, 0, 1}), radius, start, axis, convex));
    EXPECT_TRUE(convex);
    // The parameters are the angle from the x axis and the height: a quarter turn at radius 2 and
    // height 3 gives (0, 2, 3).
    EXPECT_THAT(evalPointOnFace(faceAt(pin.get(), {2, 0, 1}), kQuarterTurn, 3), IsAt(0, 2, 3));
}

TEST(Kernel, MarksStayWithTheirEntitiesThroughEveryOperation) {
    const OwnedBody plate = Support::drilledPlate().makeBody();
    int next = 0;
    setPidIndex(plate.get(), -7);
    // One counter runs through all three kinds, faces 0 to 6, edges 7 to 21 and vertices 22 to 31,
    // so a mark that lands on the wrong entity cannot match by chance.
    for (FACE* face : listed(getFacesFromBody, plate.get())) setPidIndex(face, next++);
    for (EDGE* edge : listed(getEdgesFromBody, plate.get())) setPidIndex(edge, next++);
    for (VERTEX* vertex : listed(getVerticesFromBody, plate.get())) setPidIndex(vertex, next++);
    FACE* hole = faceAt(plate.get(), {3.5, 2, 0.5});
    // The quotes, line break and backslash must come back unchanged from the file. A second value
    // under the same name is added beside the first, and the lookup returns both in the order they
    // were added.
    addGenericNameAttribute(hole, "tag", "a \"quoted\"\nend\\");
    addGenericNameAttribute(hole, "other", "x");
    addGenericNameAttribute(hole, "tag", "");
    std::vector<EDGE*> rim;
    getEdgesFromFace(hole, rim);
    addNoMergeAttrib(rim);

    const Support::ScratchFolder folder;
    // The marks are set on the plate only, so what is read at the end has passed through the copy,
    // the move, the approximation, the writing and the reading.
    const OwnedBody copy = copyOf(plate.get());
    Pl::Status status;
    ASSERT_TRUE(transformBody(copy.get(), VxGeMatrix3d::translation({0, 0, 5}), status));
    ASSERT_TRUE(approxBody(copy.get()));
    ASSERT_TRUE(saveSatFile(Pl::ToIString(folder / "plätte.sat"), copy.get(), 7));
    const OwnedBody read = Support::readKernelFile(folder / "plätte.sat");
    ASSERT_TRUE(read);

    EXPECT_EQ(pidOf(read.get()), -7);
    FACE* readHole = faceAt(read.get(), {2.5, 2, 5.5});
    // The approximated wall is no longer a cylinder, so it has to be found by a point and
    // recognised by its mark.
    EXPECT_FALSE(isFaceCylindrical(readHole));
    EXPECT_EQ(pidOf(readHole), pidOf(hole));
    std::vector<std::string> tags;
    findGenericNameAttributes(readHole, "tag", tags);
    EXPECT_THAT(tags, ElementsAre("a \"quoted\"\nend\\", ""));

    const auto edges = listed(getEdgesFromBody, plate.get());
    const auto readEdges = listed(getEdgesFromBody, read.get());
    // The loop pairs edges by index, so it must not start with lists of different length.
    ASSERT_EQ(readEdges.size(), edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const VxGePoint3d start = getPosFromVertex(getEdgeStartVertex(edges[i]));
        EXPECT_THAT(getPosFromVertex(getEdgeStartVertex(readEdges[i])), IsAt(start.x, start.y, start.z + 5));
        EXPECT_EQ(pidOf(readEdges[i]), pidOf(edges[i]));
        EXPECT_EQ(pidOf(getEdgeEndVertex(readEdges[i])), pidOf(getEdgeEndVertex(edges[i])));
        // The rim holds pointers into the plate, so it is searched for the plate's edge; exactly
        // the read edges at those indices may carry the attribute.
        EXPECT_EQ(hasNoMergeAttrib(readEdges[i]), std::find(rim.begin(), rim.end(), edges[i]) != rim.end());
    }
}

TEST(Kernel, TellsTheSameGeometryFromAnother) {
    const Support::ScratchFolder folder;
    const OwnedBody plate = Support::drilledPlate().makeBody();
    const auto movedBy = [&](const VxGeMatrix3d& placement) {
        OwnedBody copy = copyOf(plate.get());
        Pl::Status status;
        EXPECT_TRUE(transformBody(copy.get(), placement, status));
        return copy;
    };
    // The oblique turn brings the plate's flat faces out of line with the coordinate planes.
    const VxGeMatrix3d placement = VxGeMatrix3d::translation({20, 0, 5}) * VxGeMatrix3d::rotation(0.3, {1, 2, 3});
    const OwnedBody moved = movedBy(placement);
    const OwnedBody numbered = copyOf(moved.get());
    // Marks and names are not geometry: this body must still compare equal to the one without
    // them.
    for (FACE* face : listed(getFacesFromBody, numbered.get())) setPidIndex(face, 7);
    addGenericNameAttribute(listed(getEdgesFromBody, numbered.get())[3], "tag", "x");
    const OwnedBody approximated = copyOf(moved.get());
    ASSERT_TRUE(approxBody(approximated.get()));
    ASSERT_TRUE(saveSatFile(Pl::ToIString(folder / "approximated.sat"), approximated.get(), 7));
    ASSERT_TRUE(saveSatFile(Pl::ToIString(folder / "moved.gkt"), numbered.get(), 232));
    const OwnedBody approximatedAgain = Support::readKernelFile(folder / "approximated.sat");
    ASSERT_TRUE(approxBody(approximatedAgain.get()));

    const Shape box = Shape::box({0, 0, 0}, {10, 6, 1});
    // Each pair is compared in both directions, here and below, because the answer must not depend
    // on which body comes first.
    const std::pair<const char*, OwnedBody> same[] = {{"numbered", copyOf(numbered.get())},
                                                      {"read back", Support::readKernelFile(folder / "moved.gkt")}};
    // The oldest release reads only approximations, which stay as they are when read back or approximated again.
    EXPECT_TRUE(isSameGeometry(approximated.get(), Support::readKernelFile(folder / "approximated.sat").get()));
    EXPECT_TRUE(isSameGeometry(approximated.get(), approximatedAgain.get()));
    // The near misses bound the tolerance: a shift of 1e-5 or a radius of 0.6 instead of 0.5
    // already counts as different, and so does an approximation. A null body equals no real one
    // and must not fail the call.
    const std::pair<const char*, OwnedBody> other[] = {
        {"approximated", copyOf(approximated.get())},
        {"moved a little", movedBy(VxGeMatrix3d::translation({0, 0, 1e-5}) * placement)},
        {"turned a half", movedBy(placement * VxGeMatrix3d::rotation(std::numbers::pi, {0, 0, 1}))},
        {"another hole", box.cut(Shape::cylinder({3, 2, -1}, {0, 0, 3}, 0.6)).makeBody()},
        {"no hole", box.makeBody()},
        {"nothing", nullptr}};
    for (const auto& [name, body] : same) {
        EXPECT_TRUE(isSameGeometry(moved.get(), body.get()) && isSameGeometry(body.get(), moved.get())) << name;
    }
    // Position counts: the same plate in another place is not the same geometry.
    EXPECT_FALSE(isSameGeometry(plate.get(), moved.get()));
    for (const auto& [name, body] : other) {
        EXPECT_FALSE(isSameGeometry(moved.get(), body.get()) || isSameGeometry(body.get(), moved.get())) << name;
    }
}

TEST(Kernel, TellsAChangeThatLeavesEveryVertexInPlace) {
    for (const Support::QuietChange& change : Support::quietChanges()) {
        SCOPED_TRACE(change.name);
        const OwnedBody before = change.before.makeBody();
        const OwnedBody after = change.after.makeBody();
        const std::vector<VERTEX*> vertices = listed(getVerticesFromBody, before.get());
        const std::vector<VERTEX*> verticesAfter = listed(getVerticesFromBody, after.get());
        // Equal counts and positions are established first, so the difference found below cannot
        // come from the vertices.
        ASSERT_EQ(verticesAfter.size(), vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const VxGePoint3d at = getPosFromVertex(vertices[i]);
            EXPECT_THAT(getPosFromVertex(verticesAfter[i]), IsAt(at.x, at.y, at.z));
        }
        EXPECT_FALSE(isSameGeometry(before.get(), after.get()) || isSameGeometry(after.get(), before.get()));
        // Shows that the comparison can still succeed for such a shape, and does not merely refuse
        // it.
        EXPECT_TRUE(isSameGeometry(after.get(), copyOf(after.get()).get()));

        // Moved, as an export moves a part into its assembly, each keeps its shape.
        const VxGeMatrix3d placement = VxGeMatrix3d::translation({1, 2, 3}) * VxGeMatrix3d::rotation(0.3, {1, 2, 3});
        const Shape movedAfter = change.after.moved(placement);
        const Shape movedBefore = change.before.moved(placement);
        EXPECT_FALSE(isSameGeometry(movedBefore.makeBody().get(), movedAfter.makeBody().get()));
        EXPECT_GT(movedAfter.deviationFrom(movedBefore), Support::kTolerance);

        // What the tests of an export measure with sees the change, but not an approximation.
        EXPECT_GT(change.after.deviationFrom(change.before), Support::kTolerance);
        const OwnedBody approximated = copyOf(after.get());
        ASSERT_TRUE(approxBody(approximated.get()));
        // The two measures differ on purpose here: deviationFrom accepts an approximation within
        // the tolerance, whereas isSameGeometry tells it from the exact body in the test above.
        EXPECT_LT(change.after.deviationFrom(Shape::of(*approximated)), Support::kTolerance);
    }
}

TEST(Kernel, RefusesAFileThatIsCutShortOrAltered) {
    const Support::ScratchFolder folder;
    const OwnedBody plate = Support::drilledPlate().makeBody();
    // Marking the last of the seven faces puts the text "face 6" into the file, which is altered
    // further down.
    setPidIndex(listed(getFacesFromBody, plate.get())[6], 1);
    ASSERT_TRUE(saveSatFile(Pl::ToIString(folder / "whole.gkt"), plate.get(), 229));
    const std::string whole = folder.read("whole.gkt");
    const std::size_t sectionAt = whole.find("\nGKM section");

    // Overwrites the same file on each call and tells whether a body came back; a refusal is a
    // null result, not an exception.
    const auto reads = [&](const std::string& text) {
        folder.write("damaged.gkt", text);
        return Support::readKernelFile(folder / "damaged.gkt") != nullptr;
    };
    // Tries each position twice, once cutting the text there and once replacing that byte.
    // Positions are 97 apart until the section is reached and then advance one by one. Position 0
    // gives an empty file; the last byte is left out.
    for (std::size_t at = 0; at + 1 < whole.size(); at += at < sectionAt ? 97 : 1) {
        EXPECT_FALSE(reads(whole.substr(0, at))) << at;
        EXPECT_FALSE(reads(std::string(whole).replace(at, 1, "?"))) << at;
    }
    // Faces count from 0, so the plate has no face 7. If the text were not found, replace would
    // throw instead of testing an unchanged file.
    EXPECT_FALSE(reads(std::string(whole).replace(whole.find("face 6"), 6, "face 7")));
    EXPECT_FALSE(Support::readKernelFile(folder / "missing.gkt"));
    // On Linux this device can be opened but every write to it fails for lack of space, so the
    // error has to be noticed while writing.
    EXPECT_FALSE(saveSatFile(L"/dev/full", plate.get(), 229));

    // The text ahead of the section is a complete shape by itself, so as a .brep file it loads
    // with all 15 edges; half of it does not, and fromFile throws where readKernelFile returns
    // null.
    folder.write("plain.brep", whole.substr(0, sectionAt));
    folder.write("half.brep", whole.substr(0, sectionAt / 2));
    EXPECT_EQ(countEdgesInBody(Shape::fromFile(folder / "whole.gkt").makeBody().get()), 15);
    EXPECT_EQ(countEdgesInBody(Shape::fromFile(folder / "plain.brep").makeBody().get()), 15);
    EXPECT_THROW(Shape::fromFile(folder / "half.brep"), std::runtime_error);
}

}  // namespace
