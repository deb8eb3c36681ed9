/*
 * Tests the helpers that the export is built on: path texts and identifiers of bodies,
 * suppression, picked points, solver units, kernel tags, and the copying and comparing of project
 * folders. The tests on paths share an assembly from the support fixture and its log, and check
 * which alerts a call leaves there as well as what it returns. The folder tests write small trees
 * into a scratch folder, run one copy or comparison, and compare the reported errors as texts with
 * the scratch folder's own path taken out. The document too large to hold is compared in a forked
 * child, so that a crash there ends the child and not the test run.
 */
#include <Support/Assembly.h>
#include <host/Base/Uuid.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <iostream>
#include <numbers>

namespace {

using namespace Ap::Vdm;
using Pl::ObjectPath;
using Support::IsAt;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// Adds to the assembly what is needed to write path texts by hand and to read them back. A text is
// built from the entity ids of the objects on the path, so the expected texts are put together
// from ids asked at run time.
struct Paths : Support::AssemblyTest {
    // Starts from a path that is not empty, so that a text that leads nowhere is seen to clear the
    // caller's path rather than to leave it alone. Exactly one of two things has to hold: the call
    // reports success, or the path is empty.
    ObjectPath rebuilt(const std::string& text) const {
        ObjectPath path = skin;
        const bool found = PathUtils::getObjectPathFromPathText(design.segment(), text, path);
        EXPECT_NE(found, path.empty()) << text;
        return path;
    }

    static std::string idOf(Pl::Object* object) { return std::to_string(Pl::queryInterface<Pl::Entity>(object)->id()); }

    // The id of the object that the paths of this assembly begin with, and so the first id in
    // their texts.
    const std::string root = idOf(cube.front());
};

// A text is a digit, a dash, the ids joined by colons, and for a qualified path "+id+type". The
// digit is 1 for the cube, which stands in for a plate through an override, and 0 for the plate,
// which is reached directly.
TEST_F(Paths, ATextHoldsInstancesAndBodiesOnly) {
    EXPECT_EQ(PathUtils::getPathTextFromObjectPath(leftPlate.qualified(Pl::ClientType::Face, 7)),
              "0-" + root + ":" + idOf(&top) + ":" + idOf(&left) + ":" + idOf(&plateBody) + "+7+64");
    // Without a client type the text has no tail after the last id.
    EXPECT_EQ(PathUtils::getPathTextFromObjectPath(cube.qualified(Pl::ClientType::None)),
              "1-" + root + ":" + idOf(&replaced) + ":" + idOf(cube.leaf()));
    // A path that holds nothing but a component has no instance or body to name, so its text is
    // empty.
    EXPECT_EQ(PathUtils::getPathTextFromObjectPath({&plate}), "");

    // The Base64 variant takes a path without a client type for one to the body: the text ends in
    // "+0+8", id 0 and the type of a body, and the caller's own path is qualified in the same way,
    // which is why it equals skin afterwards.
    ObjectPath unqualified = skin.qualified(Pl::ClientType::None);
    EXPECT_THAT(Pl::Base64::fromBase64(PathUtils::getBase64PathTextFromObjectPath(unqualified)),
                testing::EndsWith("+0+8"));
    EXPECT_EQ(unqualified, skin);
    EXPECT_THAT(log.alerts, IsEmpty());
}

// Covers texts that are cut short, start with the wrong digit, name an unknown id, or skip a level
// of the assembly. None of them may leave part of a path behind.
TEST_F(Paths, ATextThatLeadsNowhereGivesNoPath) {
    const std::string toPlate = root + ":" + idOf(&top) + ":" + idOf(&left) + ":" + idOf(&plateBody);
    // Shows first that the ids are right, so that the failures below come from what was changed in
    // each text and not from a wrong id.
    ASSERT_EQ(rebuilt("0-" + toPlate + "+0+8"), leftPlate);
    // The last text but one goes from the root to left without top in between, where left is
    // placed.
    const std::string nowhere[] = {"", "0", "0+7+64", "2-" + toPlate, "1-" + toPlate, "0-" + root + ":99999",
                                   "0-" + root + ":" + idOf(&left),
                                   // The override applies to another occurrence of the plate.
                                   "1-" + root + ":" + idOf(&hidden) + ":" + idOf(cube.leaf())};
    for (const std::string& text : nowhere) EXPECT_TRUE(rebuilt(text).empty()) << text;

    // A text that ends at an instance gives the path to it but drops the "+7+64", since a face can
    // only be named on a body.
    const ObjectPath instance = rebuilt("0-" + root + ":" + idOf(&top) + "+7+64");
    EXPECT_TRUE(instance.leaf() == &top && !instance.isQualified());
    // An id that is no number is not treated as a path that leads nowhere: the conversion's
    // exception reaches the caller.
    EXPECT_THROW(rebuilt("0-abc"), boost::bad_lexical_cast);

    // Here an instance follows a collection of bodies, which cannot hold one. The log is compared
    // as a whole, so this is also the one text of this test that leaves an alert; the others fail
    // silently.
    EXPECT_TRUE(
        rebuilt("0-" + idOf(design.root().get()) + ":" + idOf(design.root()->bodies()) + ":" + idOf(&top)).empty());
    EXPECT_THAT(log.alerts, ElementsAre("Entity was not preceded by ComponentInstance/Component"));
}

// The working component is placed twice, and the plate once inside it. Both ways to the plate give
// one identifier, because what lies above the working component does not count, whereas the left
// and the right plate, with no working component above them, stay apart.
TEST_F(Paths, ABodysUuidIgnoresWhatLiesAboveTheWorkingComponent) {
    auto& working = design.addComponent<Ap::WorkingComponent>(L"Working");
    auto& inner = design.place(plate, working, L"Inner");
    auto& here = design.place(working, *design.root(), L"Here");
    auto& there = design.place(working, *design.root(), L"There");
    EXPECT_EQ(PathUtils::objectPathUuid(design.pathOf({here, inner}, plateBody)),
              PathUtils::objectPathUuid(design.pathOf({there, inner}, plateBody)));
    EXPECT_NE(PathUtils::objectPathUuid(leftPlate), PathUtils::objectPathUuid(rightPlate));

    // Stored projects are matched with their bodies by these. From Python's uuid5 in the URL namespace.
    Pl::Segment segment;
    // A body in a segment of its own, with no component above it, so the identifier depends on
    // nothing of the assembly. The second value is derived from the first, so a change to either
    // step shows here.
    const auto pathUuid = PathUtils::objectPathUuid({&segment.create<Pl::BREP::Body>(L"Loose", nullptr)});
    EXPECT_EQ(Pl::HStringfromUuid(pathUuid), "c0dcfe76-7b86-53bf-90c4-2becb78771e5");
    EXPECT_EQ(Pl::HStringfromUuid(PathUtils::transformNameForGeometry(pathUuid)),
              "8213d4f2-932d-5ff8-97f4-a7e114f9a5a5");
}

// The occurrence is that of the cube, where an override puts another body in the place of the
// plate's. Asked plainly, the path still ends at the plate's own body; asked for the result after
// overrides, it is the path of the cube.
TEST_F(Paths, ABodyPathGoesThroughAnOverrideWhenAskedTo) {
    const auto body = Pl::strongRef(&plateBody);
    const Pl::Comp::OccurrencePath occurrence(cube);
    Pl::Comp::ComponentTraversalContext context(design.root());
    ObjectPath path;
    ASSERT_TRUE(BodyPathUtils::makeBodyObjectPath(occurrence, body, path, &context));
    EXPECT_EQ(path.leaf(), &plateBody);
    // The path from the first call is both input and output here, so it has to be read before it
    // is overwritten.
    ASSERT_TRUE(BodyPathUtils::makeBodyObjectPathAfterOverrides(path, body, &context));
    EXPECT_EQ(path.stack(), cube.stack());
    // The context is shared by both calls and still stands at the same occurrence after them.
    EXPECT_EQ(context.occurrencePath(), occurrence);
    // Without a context the call works too, and where no override applies it gives the plain path.
    ASSERT_TRUE(
        BodyPathUtils::makeBodyObjectPathAfterOverrides(Pl::Comp::OccurrencePath(leftPlate), body, path, nullptr));
    EXPECT_EQ(path.stack(), leftPlate.stack());
    // The path holds the instance alone, without the root that a path in this design begins with,
    // and is refused.
    EXPECT_FALSE(BodyPathUtils::makeBodyObjectPath(ObjectPath{&top}, body, path, nullptr));
}

// Suppression is asked for a body, for the collection that holds it and for an occurrence, and the
// answer is inherited downwards.
TEST_F(Paths, SuppressionCoversBodiesCollectionsAndAllBelowAnOccurrence) {
    using BodyPathUtils::isModelPathSuppressed;
    // Takes a copy of the path and drops the body from its end, which leaves the path to the
    // collection that holds it.
    const auto collectionOf = [](ObjectPath body) {
        body.pop();
        return body;
    };
    const ObjectPath hiddenPlate = design.pathOf({hidden}, plateBody);
    EXPECT_TRUE(isModelPathSuppressed(hiddenPlate) && isModelPathSuppressed(collectionOf(hiddenPlate)));
    // The path that ends at the suppressed occurrence itself does not count as suppressed,
    // although the body below it does. A caller that wants to know about an occurrence has to ask
    // with something inside it.
    EXPECT_FALSE(isModelPathSuppressed(design.pathOf({hidden})));
    EXPECT_FALSE(isModelPathSuppressed(leftPlate) || isModelPathSuppressed(collectionOf(leftPlate)));

    // Suppressing top reaches the plate two levels down, through left, but not the skin, which
    // lies under lid.
    design.suppress({top});
    EXPECT_TRUE(isModelPathSuppressed(leftPlate));
    EXPECT_FALSE(isModelPathSuppressed(skin));
    // The lid is not placed in top, so a path that names one after the other does not take over
    // the suppression of top.
    EXPECT_FALSE(isModelPathSuppressed({design.root().get(), &top, &lid}));
}

// The turn about the y axis lays the pin along x, and the shift lifts its axis to z = 10. The
// parameters (0, 3) are a point at angle 0 and height 3 on the side, (2, 0, 3) in the pin's own
// space. Turned it is (3, 0, -2), and shifted (3, 0, 8); the outward normal (1, 0, 0) becomes (0,
// 0, -1).
TEST(ModelRef, FindsAPointAndItsNormalInTheAssembly) {
    Pl::Design design(L"Pin");
    const auto laidAlongX =
        VxGeMatrix3d::translation({0, 0, 10}) * VxGeMatrix3d::rotation(std::numbers::pi / 2, {0, 1, 0});
    const ObjectPath pin = design.addPart(L"Pin", Pl::Shape::cylinder({0, 0, 0}, {0, 0, 4}, 2), laidAlongX);
    const ObjectPath side = faceNear(pin, {2, 2, 10});
    Pl::EntityTracking::TrackedEntity edgeOnly(edgeNear(pin, {}));
    Pl::EntityTracking::TrackedEntity edgeThenFace(Pl::ClientType::Face, {edgeNear(pin, {}), side});

    ModelRef target(side, VxGePoint2d(0, 3));
    // The parameters alone are not enough: before a tracked entity is set there is no location,
    // and no client type either.
    EXPECT_FALSE(target.findLocationAndNormal() || target.getClientType());
    // A tracked edge has no surface on which the two parameters could be evaluated. In the second
    // entity the face comes after an edge and is found all the same.
    target.trackedEntity(&edgeOnly);
    EXPECT_FALSE(target.findLocationAndNormal());
    target.trackedEntity(&edgeThenFace);
    ASSERT_TRUE(target.findLocationAndNormal());
    EXPECT_THAT(target.findLocationAndNormal()->location, IsAt(3, 0, 8));
    EXPECT_THAT(target.findLocationAndNormal()->normal, IsAt(0, 0, -1));
}

// Each expected number is what 1 in the host's units becomes in the solver's. A force of 1 kg
// cm/s² is 0.01 N; a pressure of 1 kg/(cm s²) is 100 Pa; a density of 1 kg/cm³ is 1e6 kg/m³.
// Temperature has an offset as well as a factor: 1 K is -272.15 °C.
TEST(SolverUnits, OneHostUnitOfEachQuantityIsWhatItShouldBe) {
    using namespace SolverUnits;
    // Worked out from kg, cm, s: a watt is kg m²/s³, so a host unit of W/m², kg/s³, is 1; and so on.
    const std::pair<const ComplexUnit&, double> cases[] = {{getSolverUnitForAcceleration(), 0.01},
                                                           {getSolverUnitForAlpha(), 1},
                                                           {getSolverUnitForFrictionAngle(), 1},
                                                           {getSolverUnitForAngularAcceleration(), 1},
                                                           {getSolverUnitForAngularVelocity(), 1},
                                                           {getSolverUnitForConvection(), 1},
                                                           {getSolverUnitForDensity(), 1e6},
                                                           {getSolverUnitForEnergyPerArea(), 1},
                                                           {getSolverUnitForEnergyPerLength(), 0.01},
                                                           {getSolverUnitForEnergyRate(), 1e-4},
                                                           {getSolverUnitForForce(), 0.01},
                                                           {getSolverUnitForHeatConductance(), 1},
                                                           {getSolverUnitForHeatGeneration(), 100},
                                                           {getSolverUnitForLength(), 0.01},
                                                           {getSolverUnitForMass(), 1},
                                                           {getSolverUnitForMeshRefinementSize(), 0.01},
                                                           {getSolverUnitForMoment(), 1e-4},
                                                           {getSolverUnitForPressure(), 100},
                                                           {getSolverUnitForSpecificHeat(), 1e-4},
                                                           {getSolverUnitForTemperature(), -272.15},
                                                           {getSolverUnitForThermalConductivity(), 0.01},
                                                           {getSolverUnitForTime(), 1},
                                                           {getSolverUnitForUnitless(), 1},
                                                           {getSolverUnitForVelocity(), 0.01},
                                                           {getSolverUnitForViscosity(), 100},
                                                           {getSolverUnitForVolume(), 1e-6},
                                                           {getSolverUnitForVolumetricFlowRate(), 1e-6},
                                                           {getSolverUnitForYoungsModulus(), 100}};
    // The way out has to give exactly the number in the table. The way back may differ in the last
    // few bits, since the product of a factor and its inverse need not be exactly 1.
    for (const auto& [unit, expected] : cases) {
        EXPECT_EQ(convertDbValueToValueInGivenUnits(1, unit), expected);
        EXPECT_DOUBLE_EQ(convertValueToDbValueInGivenUnits(expected, unit), 1);
    }
}

// Two tags and one foreign attribute are put on the same body, to show that tags add up instead of
// replacing each other and that removal goes by the attribute's name.
TEST(KernelTags, RemovingTakesAllOfThemAndNothingElse) {
    using namespace VandoralDataUtils;
    const auto body = Support::drilledPlate().makeBody();
    Pl::GKMInterface::addGenericNameAttribute(body.get(), "other", "kept");
    // A tag is an identifier and a number joined by a colon. The second one has no identifier, and
    // is still written and read as ":0".
    writeGkmVandoralAttribute(body.get(), makeVandoralAttribute("g", 3));
    writeGkmVandoralAttribute(body.get(), makeVandoralAttribute("", 0));
    std::vector<std::string> values;
    Pl::GKMInterface::findGenericNameAttributes(body.get(), "ATTRIB_VANDORAL_TAG", values);
    EXPECT_THAT(values, ElementsAre("g:3", ":0"));

    removeGkmVandoralAttributes(body.get(), 0);
    // Reading reports false once no tag is left, and the attribute under the other name has
    // survived.
    EXPECT_FALSE(readGkmVandoralAttributes(body.get(), values));
    EXPECT_TRUE(Pl::GKMInterface::findGenericNameAttributes(body.get(), "other", values));
}

// Runs one operation on folders named relative to the scratch folder and gives back the errors as
// texts.
struct Folders : testing::Test {
    std::vector<std::string> errorsOf(const Pl::Status& status) const {
        std::vector<std::string> errors;
        for (const std::wstring& error : status.errors()) {
            // The scratch folder has another name in each run, so its path with the slash after it
            // is cut out of the messages; 'from/x' remains.
            errors.push_back(VandoralDataModel::replaceAll(Pl::ToHString(error), folder / "", ""));
        }
        return errors;
    }

    std::vector<std::string> copy(const std::string& source, const std::string& destination) const {
        Pl::Status status;
        VandoralDataUtils::copyVandoralFolder(Pl::ToIString(folder / source), Pl::ToIString(folder / destination),
                                              status);
        return errorsOf(status);
    }

    // The empty list means that no part of a document is left out of the comparison.
    std::vector<std::string> compare(const std::string& first, const std::string& second) const {
        Pl::Status status;
        VandoralDataUtils::compareVandoralFolders(nullptr, Pl::ToIString(folder / first),
                                                  Pl::ToIString(folder / second), {}, status);
        return errorsOf(status);
    }

    Support::ScratchFolder folder;
};

TEST_F(Folders, ACopyReplacesTheDestinationAndLeavesOutObjectDocuments) {
    for (const char* name : {"project.json", "Project.JSON", "a.JSON", "a.gkt", "süb/b.json", "süb/deep/b.vdl"}) {
        folder.write(std::string("from/") + name, name);
    }
    // Its name begins with that of the source, without lying inside it, so the check for
    // overlapping folders must not go by the beginning of the text. The stale file has to be gone
    // after the copy.
    folder.write("from 2/stale", "");
    EXPECT_THAT(copy("from/", "from 2/"), IsEmpty());
    EXPECT_THAT(folder.names("from 2"), ElementsAre("Project.JSON", "a.gkt", "project.json", "süb"));
    EXPECT_THAT(folder.names("from 2/süb"), ElementsAre("deep"));
    EXPECT_EQ(folder.read("from 2/süb/deep/b.vdl"), "süb/deep/b.vdl");

    EXPECT_THAT(copy("missing", "from"),
                ElementsAre("Error: Source directory does not exist or is not a directory - 'missing'"));
    // a.gkt is a file, so no folder can be made below it. The copy goes on to the files and
    // reports each one that it could not put there.
    EXPECT_THAT(copy("from/süb/deep", "from/a.gkt/x"),
                ElementsAre("Error: Cannot create destination directory - 'from/a.gkt/x'",
                            "Error: Cannot copy file between directories - 'from/süb/deep/b.vdl' to 'from/a.gkt/x'"));
}

// A copy empties its destination first, so a destination that is the source, holds it or lies in
// it would cost the source its files. Each such pair has to be refused before anything is removed.
TEST_F(Folders, ACopyNeverTouchesItsSource) {
    folder.write("outer/from/project.json", "{}");
    folder.write("elsewhere/file", "");
    // "link/from" is the source under another name, and "exit" is a name inside the source for a
    // folder outside it, so neither the names alone nor the folders behind them alone show every
    // overlap.
    std::filesystem::create_directory_symlink(folder / "outer", folder / "link");
    std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "outer/from/exit");
    // The last two are the source's parent and the source itself, written with ".." steps, one of
    // them after a folder that does not exist.
    for (const char* destination : {"outer/from", "outer/from/", "outer", "outer/from/new/inner", "outer/from/exit",
                                    "link/from", "outer/from/..", "outer/missing/../from"}) {
        EXPECT_THAT(copy("outer/from", destination), ElementsAre(StartsWith("Error: Source and destination")))
            << destination;
        EXPECT_THAT(folder.names("outer/from"), ElementsAre("exit", "project.json"));
    }
    // The other way round: the source leads to "elsewhere", but its name lies in the destination,
    // and emptying that would take the link away.
    EXPECT_THAT(copy("outer/from/exit", "outer"), ElementsAre(StartsWith("Error: Source and destination")));
}

// What a link out of the source stands for is not the project's to copy, whatever it leads to and at whatever step; a
// link within the source is copied as the file that it leads to.
TEST_F(Folders, ACopyNamesEachLinkOutThatItDidNotCopy) {
    folder.write("elsewhere/secret", "secret");
    folder.write("from/project.json", "{}");
    folder.write("from/within.vdl", "within");
    folder.write("from/sub/deep.vdl", "deep");
    // The first four lead out: directly, by a relative path, as a whole folder, and by way of
    // another link. The last two stay within the source, one of them from a subfolder.
    const std::pair<const char*, std::string> links[] = {
        {"a.gkt", folder / "elsewhere/secret"},
        {"sub/b.vdl", "../../elsewhere/secret"},
        {"exit", folder / "elsewhere"},
        {"sub/through.vdl", "../exit/secret"},
        {"c.vdl", "within.vdl"},
        {"sub/up.vdl", "../within.vdl"},
    };
    for (const auto& [name, target] : links) std::filesystem::create_symlink(target, folder / "from/" + name);

    // The order in which a folder is walked is not fixed, so the messages are compared as a set.
    EXPECT_THAT(copy("from", "to"),
                testing::UnorderedElementsAre(
                    "Error: Not copying a link that leads out of the source directory - 'from/a.gkt'",
                    "Error: Not copying a link that leads out of the source directory - 'from/sub/b.vdl'",
                    "Error: Not copying a link that leads out of the source directory - 'from/exit'",
                    "Error: Not copying a link that leads out of the source directory - 'from/sub/through.vdl'"));
    EXPECT_THAT(folder.names("to"), ElementsAre("c.vdl", "project.json", "sub", "within.vdl"));
    EXPECT_THAT(folder.names("to/sub"), ElementsAre("deep.vdl", "up.vdl"));
    EXPECT_EQ(folder.read("to/c.vdl"), "within");
    EXPECT_EQ(folder.read("to/sub/up.vdl"), "within");
    EXPECT_EQ(folder.read("to/sub/deep.vdl"), "deep");
}

// The summary comes first and names the second folder; a line for each file follows. The first
// pair shows what is not reported: the document that only "a" has, and the different number in
// 0.json.
TEST_F(Folders, AComparisonReportsASummaryAndEachDifference) {
    folder.write("a/project.json", R"({"x": 1})");
    folder.write("a/only here.json", "{}");
    folder.write("a/0.json", "1");
    folder.write("same/project.json", R"({"x": 1})");
    folder.write("same/0.json", "2");
    folder.write("changed/project.json", R"({"x": 2})");
    folder.write("lacking/0.json", "1");

    EXPECT_THAT(compare("a", "same"), IsEmpty());
    EXPECT_THAT(compare("a", "changed"),
                ElementsAre("Error: Different file(s) in path 'changed'", "Error: Files Different - 'project.json'"));
    EXPECT_THAT(compare("a", "lacking"), ElementsAre("Error: Missing file(s) in path 'lacking'",
                                                     "Error: File Not Exists - 'lacking\\project.json'"));
    // The summary names the second folder, which is "a" now, while the line for the file still
    // names the folder that lacks it.
    EXPECT_THAT(compare("lacking", "a"),
                ElementsAre("Error: Missing file(s) in path 'a'", "Error: File Not Exists - 'lacking\\project.json'"));
    EXPECT_THAT(compare("missing", "a"), ElementsAre("Error: Internal error in path 'a'"));
}

// A sparse file, which takes no room on the disk, and is far more than the process could hold. The comparison names it,
// and the process goes on, as a host would.
TEST_F(Folders, AComparisonNamesADocumentTooLargeToHold) {
    // Both sides need the huge document's name, or the comparison would have nothing to pair it
    // with. Only the one in "a" is then stretched, to 200 GiB.
    for (const char* side : {"a", "b"}) {
        folder.write(std::string(side) + "/project.json", "{}");
        folder.write(std::string(side) + "/huge.json", "{}");
    }
    std::filesystem::resize_file(folder / "a/huge.json", std::uintmax_t{200} << 30);
    // Running out of memory may end a process, so the comparison runs in a child, and the parent
    // judges it by the way it ended.
    const pid_t child = fork();
    if (child == 0) {
        // noexcept turns an exception into an end of the child. Without it the exception would
        // unwind through the child's copy of the fixture, whose destructor would remove the folder
        // that the parent still uses.
        const auto host = [&]() noexcept {
            const std::vector<std::string> errors = compare("a", "b");
            for (const std::string& error : errors) std::cerr << error << '\n';
            return errors ==
                   std::vector<std::string>{"Error: Internal error in path 'b'", "Error: Access Error - 'huge.json'"};
        };
        // _exit runs no destructors and no exit handlers, so the scratch folder stays for the
        // parent and the test framework reports nothing twice.
        _exit(host() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
