/*
 * Builds a small nested assembly and checks how object paths name its bodies, faces, edges and
 * vertices. Each test gets a fresh fixture, so an override or suppression made in one does not
 * reach another. A route lists instances from the root inwards; pathOf turns it into a path, which
 * then feeds transforms, nearest-entity lookups and traversal contexts.
 */
#include <Support/Shapes.h>
#include <host/Design/Traversal.h>

#include <numbers>

namespace {

using namespace Pl;
using Support::IsAt;
using testing::ElementsAre;

/// Two drilled plates in a pair, which is turned a quarter about z and lifted by 5.
struct NestedDesign : testing::Test {
    // Must stay the first member: the references below are initialised in declaration order from
    // calls on it.
    Design design{L"Nested"};
    Comp::Component& plate = design.addComponent(L"Plate");
    BREP::Body& body = design.addBody(plate, L"Body", Support::drilledPlate());
    Comp::Component& pair = design.addComponent(L"Pair");
    Comp::ComponentInstance& left = design.place(plate, pair, L"Left");
    Comp::ComponentInstance& right = design.place(plate, pair, L"Right", VxGeMatrix3d::translation({20, 0, 0}));
    Comp::ComponentInstance& top =
        design.place(pair, *design.root(), L"Top",
                     VxGeMatrix3d::translation({0, 0, 5}) * VxGeMatrix3d::rotation(std::numbers::pi / 2, {0, 0, 1}));

    std::vector<std::wstring> occurrenceNames(const Comp::ComponentTraversalContext* context) const {
        std::vector<std::wstring> names;
        for (const auto& occurrence : design.root()->occurrencePaths(context)) names.push_back(occurrence.name());
        return names;
    }

    // Asks the one shared plate for its bodies as seen along the route, so any difference between
    // two routes comes from the context alone.
    std::vector<StrongRef<BREP::Body>> bodiesAt(const Design::Route& route) const {
        const Comp::ComponentTraversalContext context{Comp::OccurrencePath(design.pathOf(route))};
        return plate.bodies()->bodies(&context);
    }
};

TEST_F(NestedDesign, NamesEntitiesByPointsInTheAssembly) {
    const ObjectPath path = design.pathOf({top, right}, body);
    // Right moves (3, 2, 1) to (23, 2, 1), the quarter turn gives (-2, 23, 1), and the lift gives
    // (-2, 23, 6).
    EXPECT_THAT(VxGePoint3d(3, 2, 1).transformBy(Comp::OccurrencePath(path).transform()), IsAt(-2, 23, 6));

    // A point on the hole's axis at mid-height: 0.5 from the wall but about 0.71 from the flat
    // faces, whose nearest points are on the rims.
    const ObjectPath hole = faceNear(path, {-2, 23, 5.5});
    EXPECT_TRUE(GKMInterface::isFaceCylindrical(body.entityOfId(hole.leafQualifier()).ptrAsFace()));
    EXPECT_NE(hole, faceNear(design.pathOf({top, left}, body), {-2, 3, 5.5}));

    // In plate coordinates the point is (11, 3, 2), just outside the long edge at x = 10, z = 1.
    const EDGE* edge = body.entityOfId(edgeNear(path, {-3, 31, 7}).leafQualifier()).ptrAsEdge();
    EXPECT_NEAR(GKMInterface::distanceToEntity(edge, {10, 3, 1}), 0, 1e-9);

    for (VERTEX* vertex : Support::listed(GKMInterface::getVerticesFromBody, body.gkmBody())) {
        const auto point = GKMInterface::getPosFromVertex(vertex).transformBy(Comp::OccurrencePath(path).transform());
        // A vertex has no id of its own in the path: the leaf holds an edge's id, and the client
        // type tells which end is meant.
        const ObjectPath named = vertexNear(path, point);
        const EDGE* through = body.entityOfId(named.leafQualifier()).ptrAsEdge();
        const bool isStart = named.leafClientType() == ClientType::StartVertex;
        EXPECT_EQ(isStart ? GKMInterface::getEdgeStartVertex(through) : GKMInterface::getEdgeEndVertex(through),
                  vertex);
    }
    EXPECT_TRUE(faceNear(design.pathOf({top}), {}).empty());
}

TEST_F(NestedDesign, AnOverrideTouchesOneOccurrenceOnly) {
    auto& second = design.place(pair, *design.root(), L"Second");
    const ObjectPath overriding = design.overrideBody({top, left}, body, Shape::box({0, 0, 0}, {1, 1, 1}));
    design.suppress({top, right}, body);
    // Suppressing a body leaves its occurrence listed, as Top/Right shows below; suppressing an
    // instance removes the occurrence, but only for a traversal with a context.
    design.suppress({second, right});

    EXPECT_EQ(bodiesAt({top, left}).at(0).get(), overriding.leaf());
    EXPECT_THAT(bodiesAt({top, right}), ElementsAre());
    EXPECT_THAT(bodiesAt({second, left}), ElementsAre(strongRef(&body)));

    const Comp::ComponentTraversalContext context(design.root());
    EXPECT_THAT(occurrenceNames(&context),
                ElementsAre(L"Nested", L"Top", L"Top/Left", L"Top/Right", L"Second", L"Second/Left"));
    EXPECT_EQ(occurrenceNames(nullptr).back(), L"Second/Right");
}

TEST_F(NestedDesign, AVisitorsPathsContinueThePathOfItsComponent) {
    const Comp::ComponentVisitor visitor(strongRef(&pair));
    ObjectPath path;
    ASSERT_TRUE(visitor.occurrencePathsByTargetBody().at(strongRef(&body)).at(1).objectPath(path));
    // The visitor's path starts at the pair itself, so that head is swapped for the path that
    // leads to the pair from the root.
    path.pop_front();
    path.push_front(design.pathOf({top}));
    EXPECT_EQ(path, design.pathOf({top, right}));
}

TEST_F(NestedDesign, RefusesWhatCannotBeBuilt) {
    // The pair already holds the plate, so this would make the plate contain itself.
    EXPECT_THROW(design.place(pair, plate, L"Loop"), std::invalid_argument);
    // Left sits in the pair, not directly under the root, so the route lacks its first step.
    EXPECT_THROW(design.pathOf({left}), std::invalid_argument);
    // The route ends at the pair, while the body belongs to the plate.
    EXPECT_THROW(design.pathOf({top}, body), std::invalid_argument);
}

}  // namespace
