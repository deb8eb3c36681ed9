/*
 * Tests the whole export, from a design in the host to the folder that a solver or a later export
 * reads. Most tests describe a model, save it, and then check the result from the disk: the
 * project is loaded again, its kernel files are read, and the mapping data is followed from each
 * face, edge and vertex back to the host's entity. The fixtures build on each other: one assembly
 * exported once, then the same opened as a reader does, then one part exported repeatedly into one
 * folder. A kernel file exists twice in that folder, as the writer's working copy and as the
 * project's copy, and many tests damage, replace or link one of the two between exports. Exports
 * that are killed or run with fewer rights take place in child processes.
 */
#include <Support/Assembly.h>
#include <Support/Child.h>

#include <gtest/gtest-spi.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace Ap::Vdm;
using namespace Pl::GKMInterface;
using Pl::Shape;
using Support::IsAt;
using Support::listed;
using Support::readKernelFile;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;
using Numbering = Writer::EPidNumberingMethod;
namespace fs = std::filesystem;

// The beginning of the warning for a body that is not kept. The path of the kernel file that the
// earlier body was read from follows it, so a test can also tell which of the two copies was used.
constexpr const char* kChanged =
    "*SIM* Vandoral GKT reload: the body has changed and is written anew, without the tags of earlier exports: file=";

/// Which file holds the bytes at `path`, and since when. A working copy made again as a second name of the project's
/// copy changes the latter's status, and nothing else.
std::optional<VandoralDataModel::FileStamp> writtenAs(const std::string& path) {
    std::optional<VandoralDataModel::FileStamp> stamp = VandoralDataModel::stampOf(path);
    if (stamp) stamp->changedNanoseconds = 0;
    return stamp;
}

// Gives -1 for an entity without a number, as the variable then keeps the value that it starts
// with.
int pidOf(const ENTITY* entity) {
    int number = -1;
    getPidIndex(entity, number);
    return number;
}

// One assembly and a writer for "out", with helpers that look at the result through the mapping
// data, the saved project or the kernel files. Helpers that read from the folder need a save
// before them.
struct Export : Support::AssemblyTest {
    Pl::JSONNode mappingAnnotation() const {
        Pl::JSONNode mapping;
        EXPECT_TRUE(writer->project().getAnnotation("MappingData", mapping));
        return mapping;
    }

    // Undoes what the writer did to name an entity: the key is Base64 of a path text, and the ids
    // in it are looked up in the design that `mapped` points to. A test that builds another design
    // has to set `mapped` first, or the ids lead into the wrong one.
    Pl::ObjectPath pathOfEntry(Pl::JSONRef entry) const {
        const std::string text = Pl::Base64::fromBase64(entry["refKey"].asHString());
        Pl::ObjectPath path;
        EXPECT_TRUE(PathUtils::getObjectPathFromPathText(mapped->segment(), text, path)) << text;
        return path;
    }

    /// Opens the project in `subfolder` as a reader does, and expects each geometry's kernel file there to hold the
    /// body at the same place in `bodies`, as the design places it.
    void expectKernelFilesToHold(const std::string& subfolder, const std::vector<Pl::ObjectPath>& bodies) const {
        const VandoralDataModel::ProjectSimulation project = reopened(subfolder);
        const auto& geometries = project.getGeometry();
        // The loop below uses the same index for both lists, so it must not run when their lengths
        // differ.
        ASSERT_EQ(geometries.size(), bodies.size());
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const std::string file = VandoralDataModel::nativePath(geometries[i].getExternalGeometry().sourcePath());
            EXPECT_THAT(file, StartsWith(folder / subfolder));
            // The shape from the file is compared with one placed anew from the design, without
            // regard to numbers or tags, so this holds for bodies that were kept and for those
            // written anew.
            EXPECT_LT(Shape::fromFile(file).deviationFrom(Shape::of(*placedAsDesigned(bodies[i]))), Support::kTolerance)
                << file;
        }
    }

    /// The project in `subfolder`, as a solver reads it.
    VandoralDataModel::ProjectSimulation reopened(const std::string& subfolder) const {
        VandoralDataModel::ProjectSimulation project;
        VandoralDataModel::VandoralMessages messages;
        EXPECT_TRUE(VandoralDataModel::loadProjectFromPath(project, folder / subfolder, messages));
        return project;
    }

    /// A new copy of the host's body, moved to where its occurrence places it.
    static OwnedBody placedAsDesigned(const Pl::ObjectPath& body) {
        // The copy is what gets moved; the transformation changes a body in place and would
        // otherwise move the host's own. The returned owner is responsible for the copy.
        BODY* copy = nullptr;
        EXPECT_TRUE(deepCopy(Pl::queryInterface<Pl::BREP::Body>(body.leaf())->gkmBody(), copy));
        Pl::Status status;
        EXPECT_TRUE(transformBody(copy, Pl::Comp::OccurrencePath(body).transform(), status));
        return OwnedBody(copy);
    }

    /// The design that the paths of the mapping data lead into.
    const Pl::Design* mapped = &design;

    // From each name in the folder to its bytes. Two of these, taken before and after, show
    // whether an operation changed anything there.
    std::map<std::string, std::string> contentsOf(const std::string& subfolder) const {
        std::map<std::string, std::string> contents;
        for (const std::string& name : folder.names(subfolder)) contents[name] = folder.read(subfolder + "/" + name);
        return contents;
    }

    std::vector<std::string> internalNames() const {
        std::vector<std::string> names;
        for (const BodyInfo& info : writer->bodiesInfo()) names.push_back(info.internalName());
        return names;
    }
};

// Points that tell an entity from all others of its body, in the body's own space.
std::vector<VxGePoint3d> landmarksOf(const Pl::ObjectPath& path) {
    // A vertex has no path of its own: it is named through an edge and the choice of its start or
    // its end. It therefore gives one point, an edge gives the points at both ends, and a face
    // those of the edges around it.
    const SafeEntityPtr entity = GeometryUtils::entityFromPath(path);
    const EDGE* edge = entity.ptrAsEdge();
    if (path.leafClientType() == Pl::ClientType::StartVertex) return {getPosFromVertex(getEdgeStartVertex(edge))};
    if (path.leafClientType() == Pl::ClientType::EndVertex) return {getPosFromVertex(getEdgeEndVertex(edge))};
    std::vector<EDGE*> edges = {entity.ptrAsEdge()};
    if (edge == nullptr) getEdgesFromFace(entity.ptrAsFace(), edges);
    std::vector<VxGePoint3d> points;
    for (const EDGE* each : edges) {
        points.push_back(getPosFromVertex(getEdgeStartVertex(each)));
        points.push_back(getPosFromVertex(getEdgeEndVertex(each)));
    }
    return points;
}

// Checks mapping data against the kernel file that it describes and against the host's design,
// which together show that a key names the entity that the one in the file was copied from.
struct MappingData : Export {
    /// From each entity of the kernel files to the host's entity that it was copied from.
    void expectEveryKeyToLeadBack(Numbering numbering);

    // `inFile` has to be in the order in which the kernel lists the entities, because an entry's
    // geometryComponentId is an index into that order. `body` is the path of the host's body that
    // the entries have to lead into.
    template <class Kind>
    void expectEntriesToMatch(Pl::JSONRef entries, const std::vector<Kind*>& inFile, const Pl::ObjectPath& body) {
        ASSERT_EQ(entries.size(), inFile.size());
        for (Pl::JSONRef entry : entries) {
            const Kind* entity = inFile.at(entry["geometryComponentId"].value().asUInt());
            EXPECT_EQ(pidOf(entity), entry["gkmId"].value().asInt());
            const Pl::ObjectPath path = pathOfEntry(entry);
            // With its qualifier replaced by that of a body, the path of an entity has to be the
            // path of the body: the same occurrence, and not merely the same component placed
            // elsewhere.
            EXPECT_EQ(path.qualified(Pl::ClientType::Body), body);
            const std::vector<VxGePoint3d> landmarks = landmarksOf(path);
            EXPECT_THAT(landmarks, testing::Not(IsEmpty()));
            // The landmarks are in the body's own space, while the body in the file is already
            // placed in the assembly, so each point goes through the occurrence's transformation
            // before the distance is taken.
            for (VxGePoint3d point : landmarks) {
                EXPECT_LT(distanceToEntity(entity, point.transformBy(Pl::Comp::OccurrencePath(body).transform())),
                          1e-6);
            }
        }
    }
};

// The method has to be set before the model is described, since the bodies get their numbers
// there.
void MappingData::expectEveryKeyToLeadBack(Numbering numbering) {
    writer->pidNumberingMethod(numbering);
    writer->writeMappingData(true);
    ASSERT_TRUE(describeModel() && writer->save());
    EXPECT_THAT(log.information, ElementsAre(StartsWith("Vandoral Data Model saved successfully. Messages: ")));
    EXPECT_THAT(log.errors, IsEmpty());
    EXPECT_THAT(log.alerts, IsEmpty());

    // From here on nothing comes from the writer that exported. A new one, for another folder,
    // loads what was saved, and the mapping data is that of the loaded project.
    writer = makeWriter(folder / "other");
    ASSERT_TRUE(writer->project().load(folder / "out"));
    const auto& geometries = writer->project().projectBase().getGeometry();
    Pl::JSONNode mapping = mappingAnnotation();
    ASSERT_EQ(geometries.size(), 4);
    ASSERT_EQ(mapping["bodies"].size(), 4);

    // A plate has 1 + 7 + 15 + 10 entities, a cube 1 + 6 + 12 + 8.
    const bool shared = numbering == Numbering::Shared;
    // Shared numbers start at 5000 and run through a body and all its entities before the next
    // body: 5000 + 33 is 5033, + 33 is 5066, and + 27 for the cube is 5093. Counted per kind, the
    // bodies are 0 to 3.
    const std::tuple<Pl::ObjectPath, const char*, const char*, int> expected[] = {
        {leftPlate, "Top > Left > Plätte", "solid", shared ? 5000 : 0},
        {rightPlate, "Top > Right > Plätte", "solid", shared ? 5033 : 1},
        {cube, "Replaced > Plätte", "solid", shared ? 5066 : 2},
        {skin, "Lid > Skin", "thinShell", shared ? 5093 : 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& [path, name, type, number] = expected[i];
        Pl::JSONRef entry = mapping["bodies"][i]["body"];
        EXPECT_EQ(pathOfEntry(entry), path);
        EXPECT_EQ(entry["bodyType"].asHString(), type);
        EXPECT_EQ(entry["gkmId"].value().asInt(), number);
        // Under shared numbers the faces come right after their body, so the first is one more
        // than the body's. Counted per kind, they start at 0 again in each body.
        EXPECT_EQ(entry["faces"][0]["gkmId"].value().asInt(), shared ? number + 1 : 0);
        EXPECT_EQ(entry["vandoralId"].asHString(), geometries[i].id().text());
        EXPECT_EQ(geometries[i].getName(), name);

        const OwnedBody inFile =
            readKernelFile(VandoralDataModel::nativePath(geometries[i].getExternalGeometry().sourcePath()));
        ASSERT_EQ(pidOf(inFile.get()), number);
        expectEntriesToMatch(entry["faces"], listed(getFacesFromBody, inFile.get()), path);
        expectEntriesToMatch(entry["edges"], listed(getEdgesFromBody, inFile.get()), path);
        expectEntriesToMatch(entry["vertices"], listed(getVerticesFromBody, inFile.get()), path);
    }
    // The name joins the components and the body for display; the description keeps them apart as
    // JSON, so that a name that contains " > " could still be split.
    EXPECT_EQ(geometries[0].getDescription(), R"({"bodyName":"Plätte","componentNames":["Top","Left"]})");
}

TEST_F(MappingData, LeadsBackToTheHostUnderSharedNumbering) { expectEveryKeyToLeadBack(Numbering::Shared); }

TEST_F(MappingData, LeadsBackToTheHostUnderNumberingPerKind) { expectEveryKeyToLeadBack(Numbering::PerKind); }

/// 20 by 12 by 1, with 40 holes of radius 0.4 in rows 2 apart, the first around (2 + shift, 2): 46 faces.
Shape perforatedPlate(double shift) {
    // Each cylinder runs from z = -1 to 2, through the plate and beyond both sides, so a cut never
    // ends in a face of the plate. The last hole is around (17.4 + shift, 10): 2 + 2.2 * 7 and 2 +
    // 2 * 4.
    Shape plate = Shape::box({0, 0, 0}, {20, 12, 1});
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 8; ++column) {
            plate = plate.cut(Shape::cylinder({2 + shift + 2.2 * column, 2.0 + 2 * row, -1}, {0, 0, 3}, 0.4));
        }
    }
    return plate;
}

/// Exports as a host does that goes on to fill a study, and opens the result as a reader does.
struct Reopening : MappingData {
    // Despite its name it follows `mappingLocation`, so a test that sets the annotation there gets
    // no file.
    void writeMappingFile() const {
        writer->writeMappingData(true);
        writer->mappingDataLocation(mappingLocation);
    }

    /// The mapping data in `subfolder`, as a reader finds it where the writer stored it.
    Pl::JSONNode mappingIn(const std::string& subfolder) const {
        // The file is read as it lies in the folder. The annotation is part of the project, so a
        // writer in a folder of its own loads the project and is asked for it.
        if (mappingLocation == Writer::EMappingDataLocation::File) {
            return Pl::JSONNode(folder.read(subfolder + "/modelMapping.json"));
        }
        Pl::JSONNode mapping;
        const auto reader = makeWriter(folder / "reader");
        EXPECT_TRUE(reader->project().load(folder / subfolder));
        EXPECT_TRUE(reader->project().getAnnotation("MappingData", mapping));
        return mapping;
    }

    Writer::EMappingDataLocation mappingLocation = Writer::EMappingDataLocation::File;

    /// Puts a rigid body on the face of `body` at `picked`, in the assembly's space.
    void pick(const Pl::ObjectPath& body, const VxGePoint3d& picked) const {
        // The pick is in the assembly's space, and has to lie closest to the face that is meant.
        // The reference is marked as up to date because its entity was found in the design just
        // now.
        ModelRef target(Pl::faceNear(body, picked));
        target.upToDate(true);
        EXPECT_TRUE(writer->study().addRigidBody({target}));
    }

    /// What a reader of the folder finds: each geometry's kernel file holds the body at its place in `bodies` where
    /// the design places it, the mapping data leads from each entity in the file back to the host's, and the one
    /// reference of the writer's study leads to the picked face, which carries its tag.
    void expectFolderToDescribe(const std::string& subfolder, const std::vector<Pl::ObjectPath>& bodies,
                                const VxGePoint3d& picked) {
        // The checks go from the outside in: shapes, then numbers and keys, then the one reference
        // of the study. Each of them reads the files again, so a check cannot see a body that only
        // the writer has in memory.
        expectKernelFilesToHold(subfolder, bodies);
        const VandoralDataModel::ProjectSimulation project = reopened(subfolder);
        const auto& geometries = project.getGeometry();
        ASSERT_EQ(geometries.size(), bodies.size());
        const auto inFileOf = [&](std::size_t i) {
            return readKernelFile(VandoralDataModel::nativePath(geometries[i].getExternalGeometry().sourcePath()));
        };

        Pl::JSONNode mapping = mappingIn(subfolder);
        ASSERT_EQ(mapping["bodies"].size(), bodies.size());
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const OwnedBody inFile = inFileOf(i);
            Pl::JSONRef entry = mapping["bodies"][i]["body"];
            EXPECT_EQ(pidOf(inFile.get()), entry["gkmId"].value().asInt());
            expectEntriesToMatch(entry["faces"], listed(getFacesFromBody, inFile.get()), bodies[i]);
            expectEntriesToMatch(entry["edges"], listed(getEdgesFromBody, inFile.get()), bodies[i]);
            expectEntriesToMatch(entry["vertices"], listed(getVerticesFromBody, inFile.get()), bodies[i]);
        }

        const auto& studies = project.getProblemDefinitionStudies();
        // A folder that was exported to before holds the studies of those exports as well, so the
        // study of this writer is found by its id and not by its place.
        const auto study = std::find_if(studies.begin(), studies.end(),
                                        [&](const auto& each) { return each->id().text() == writer->study().id(); });
        ASSERT_NE(study, studies.end());
        const auto& assignments = (*study)->getAttributesAssignment();
        ASSERT_EQ(assignments.size(), 1);
        const auto& assignment = assignments[0];
        const auto& references = assignment.getAttributes()[0].getGeometryReferences();
        ASSERT_EQ(references.size(), 1);
        std::size_t picks = 0;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            // Identical bodies may occur at several places, so the geometry is chosen by the id in
            // the assignment. Counting the matches makes sure that the checks in this loop ran,
            // and for one geometry only.
            if (geometries[i].id() != assignment.getGeometryId()) continue;
            const std::uint64_t ordinal = references[0].getGeometryComponentId();
            const OwnedBody inFile = inFileOf(i);
            const FACE* face = listed(getFacesFromBody, inFile.get()).at(ordinal);
            EXPECT_LT(distanceToEntity(face, picked), 1e-6);
            std::vector<std::string> tags;
            VandoralDataUtils::readGkmVandoralAttributes(face, tags);
            // The tag names the geometry and the face's place in the list, for example "<id>:12"
            // for the thirteenth face. Exactly one is expected, so picking the same face again in
            // a later export must not add a second.
            EXPECT_THAT(tags, ElementsAre(geometries[i].id().text() + ':' + std::to_string(ordinal)));
            ++picks;
        }
        EXPECT_EQ(picks, 1);
    }

    // The bodies of the assembly that an export takes, in the order of the project's geometries.
    // The suppressed occurrence is missing.
    std::vector<Pl::ObjectPath> exported() const { return {leftPlate, rightPlate, cube, skin}; }
};

// A writer does not make its folder by itself. Describing the model fails for each kernel file and
// for the mapping file, and the messages come in that order.
TEST_F(Reopening, AMissingFolderFailsTheDescriptionAndNamesEachKernelFile) {
    writer = std::make_unique<Writer>(folder / "never made", WriterProject::EType::Simulation,
                                      WriterStudy::EType::LinearStress);
    writeMappingFile();
    EXPECT_FALSE(describeModel());
    std::vector<std::string> expected;
    for (const Pl::ObjectPath& body : exported()) {
        expected.push_back("*SIM* Ap::Vdm::Writer cannot create kernel file: " + kernelFileOf(body));
    }
    expected.push_back("*VANDORAL* Ap::Vdm::Writer cannot write mapping data: " +
                       folder / "never made/modelMapping.json");
    EXPECT_EQ(log.errors, expected);
    EXPECT_FALSE(folder.has("never made"));

    // Once there is a folder, the same writer goes on.
    ASSERT_TRUE(writer->createOutputDirecory() && writer->writeModel());
    // The folder was made by the request above, and the model described again by the same writer.
    // The last check compares the whole log, so the second attempt added no error to those of the
    // first.
    pick(cube, {2, 1, 1});
    ASSERT_TRUE(writer->save());
    expectFolderToDescribe("never made", exported(), {2, 1, 1});
    EXPECT_EQ(log.errors, expected);
}

// The description fails for want of a folder, but the geometries are in the project and have no
// kernel files. The save drops them, names each one and reports failure, yet still leaves a
// project that can be loaded.
TEST_F(Reopening, ASaveThatDropsGeometryNeverWrittenFailsAndNamesEachKernelFile) {
    writer = std::make_unique<Writer>(folder / "never made", WriterProject::EType::Simulation,
                                      WriterStudy::EType::LinearStress);
    EXPECT_FALSE(describeModel());
    pick(cube, {2, 1, 1});
    std::vector<std::string> expected;
    // The paths are collected before the save, because a geometry that was dropped can no longer
    // be asked for its file.
    for (const Pl::ObjectPath& body : exported()) {
        expected.push_back("*SIM* Ap::Vdm::Writer cannot save geometry without kernel file: " + kernelFileOf(body));
    }
    // Takes away what the failed description logged, so that the comparison below sees only the
    // messages of the save.
    log.errors.clear();

    EXPECT_FALSE(writer->save());
    EXPECT_EQ(log.errors, expected);
    EXPECT_THAT(reopened("never made").getGeometry(), IsEmpty());

    // What is dropped stays dropped, and is no failure of a later save.
    log.errors.clear();
    EXPECT_TRUE(writer->save());
    EXPECT_THAT(log.errors, IsEmpty());
}

// The model is described twice by one writer. The second time must replace the first rather than
// add to it, which the number of geometries in the check would show.
TEST_F(Reopening, DescribingTheModelAgainBeforeTheSaveIsNoError) {
    writeMappingFile();
    ASSERT_TRUE(describeModel() && writer->writeModel());
    pick(cube, {2, 1, 1});
    ASSERT_TRUE(writer->save());
    expectFolderToDescribe("out", exported(), {2, 1, 1});
    EXPECT_THAT(log.errors, IsEmpty());
}

// The loaded project brings geometries whose kernel files lie in "out", while this writer puts its
// own into "other". The pick is on the wall of the right plate's hole, whose centre is at x = 23
// with a radius of 0.5.
TEST_F(Reopening, AProjectFromAnotherFolderIsExportedWithoutErrors) {
    ASSERT_TRUE(describeModel() && writer->save());
    writer = makeWriter(folder / "other");
    writeMappingFile();
    ASSERT_TRUE(writer->project().load(folder / "out") && describeModel());
    pick(rightPlate, {23.5, 2, 5.5});
    ASSERT_TRUE(writer->save());
    expectFolderToDescribe("other", exported(), {23.5, 2, 5.5});
    EXPECT_THAT(log.errors, IsEmpty());
}

/// One part exported into one folder, again after each change, as a user of the host does. The part is built anew
/// each time under the same path.
struct Reexport : Reopening {
    /// Builds the design anew around the part, exports it with a rigid body on the face at `picked`, in the assembly's
    /// space, and saves. A part that is not solid is a shell body.
    void exportPart(const Shape& shape, const VxGeMatrix3d& placement, const VxGePoint3d& picked) {
        // The earlier design ends here, and the objects that the old paths name end with it.
        // `mapped` and `plate` are therefore set again before anything uses them.
        part = std::make_unique<Pl::Design>(L"Perforated");
        mapped = part.get();
        if (isSolidBody(shape.makeBody().get())) {
            plate = part->addPart(L"Plate", shape, placement);
        } else {
            // The part gets the same component and placement names as a solid one, so a solid that
            // became a shell is found under the same path.
            auto& component = part->addComponent(L"Plate");
            auto& body = part->addShellBody(component, L"Body", shape, 0.1);
            plate = part->pathOf({part->place(component, *part->root(), L"Plate", placement)}, body);
        }
        // The status is that of the entry itself, so a link under the project's name does not
        // count as a project, whatever it leads to. Such a folder is exported to as if for the
        // first time, without a load.
        const bool isFirst = !fs::is_regular_file(fs::symlink_status(folder / "out/project.json"));
        writer = makeWriter(folder / "out");
        writer->gkmVersion(version);
        writer->pidNumberingMethod(numbering);
        writeMappingFile();
        // An export again starts from what is in the folder. The load has to come before the model
        // is added, since it brings the earlier geometries that the new bodies are matched with.
        ASSERT_TRUE(isFirst || writer->project().load(folder / "out"));
        writer->addModel(part->root(), false);
        ASSERT_TRUE(writer->writeModel());
        pick(plate, picked);
        // The place for a test to change files after the export has read the earlier ones and
        // before the save writes the new ones.
        if (beforeSave) beforeSave();
        ASSERT_TRUE(writer->save());
    }

    /// The writer's own copy of the part's kernel file, which the next export reads back.
    std::string workingCopy() const {
        // The name is the external geometry's id with the extension of the release; the project's
        // copy has ".file" before the extension. It needs a writer that has described the part,
        // and `version` as it was for that export.
        return folder / ("out/" + writer->project().projectBase().getGeometry()[0].getExternalGeometry().id().text() +
                         (version == Writer::EGkmVersion::Oldest ? ".sat" : ".gkt"));
    }

    /// The tags on the face of the part's kernel file at `point`.
    std::vector<std::string> tagsAt(const VxGePoint3d& point) const {
        // Reads the project's copy, not the working one. The point should lie inside a face, away
        // from its edges, so that a single face is near enough.
        const OwnedBody inFile = readKernelFile(kernelFileOf(plate));
        std::vector<std::string> tags;
        for (const FACE* face : listed(getFacesFromBody, inFile.get())) {
            if (distanceToEntity(face, point) < 1e-6) VandoralDataUtils::readGkmVandoralAttributes(face, tags);
        }
        return tags;
    }

    /// Exports `count` plates of `holes` holes each, in a row, and saves. The more holes, the more entities of each
    /// kind.
    void exportPlates(int count, int holes) {
        // The holes are 3 apart from x = 2 on, so up to three of them fit into the width of 10.
        // The plates are 2 apart and 1 thick, and share one component.
        Pl::Design plates(L"Plates");
        Shape shape = Shape::box({0, 0, 0}, {10, 6, 1});
        for (int i = 0; i < holes; ++i) shape = shape.cut(Shape::cylinder({2.0 + 3 * i, 3, -1}, {0, 0, 3}, 0.5));
        auto& plate = plates.addComponent(L"Plate");
        plates.addBody(plate, L"Body", shape);
        for (int i = 0; i < count; ++i) {
            plates.place(plate, *plates.root(), L"Plate " + std::to_wstring(i),
                         VxGeMatrix3d::translation({0, 0, 2.0 * i}));
        }
        writer = makeWriter(folder / "out");
        writer->writeMappingData(writesMappingData);
        writer->mappingDataLocation(mappingLocation);
        // Loads what is there before exporting over it, as exportPart does.
        EXPECT_TRUE(!folder.has("out/project.json") || writer->project().load(folder / "out"));
        writer->addModel(plates.root(), false);
        EXPECT_TRUE(writer->writeModel() && writer->save());
        // The writer was given the design that is local to this call, so it goes first.
        writer.reset();
    }

    /// Where a reader of "out" finds mapping data, after a load has finished what a save cut short there, if it is in
    /// one place only. Each body's entries there must be those of the entities in the kernel file of its geometry.
    std::optional<Writer::EMappingDataLocation> mappingPlace(const VandoralDataModel::ProjectSimulation& project) {
        // The project passed in was loaded by the caller, and that load has already finished or
        // undone a save that was cut short. Looking for the file is therefore meaningful before
        // the reader below loads the project once more.
        const bool isInFile = folder.has("out/modelMapping.json");
        Pl::JSONNode annotation;
        const auto reader = makeWriter(folder / "reader");
        EXPECT_TRUE(reader->project().load(folder / "out"));
        const bool isInAnnotation = reader->project().getAnnotation("MappingData", annotation);
        EXPECT_FALSE(isInFile && isInAnnotation) << "mapping data in both places";
        if (!isInFile && !isInAnnotation) return std::nullopt;

        Pl::JSONNode mapping = isInFile ? Pl::JSONNode(folder.read("out/modelMapping.json")) : annotation;
        const auto& geometries = project.getGeometry();
        EXPECT_EQ(mapping["bodies"].size(), geometries.size());
        for (Pl::JSONRef entry : mapping["bodies"]) {
            const std::string id = entry["body"]["vandoralId"].asHString();
            // The bodies are matched by id and not by place. The counts of faces, edges and
            // vertices are enough to tell two exports apart as long as the test changes the number
            // of each.
            const auto geometry = std::find_if(geometries.begin(), geometries.end(),
                                               [&](const auto& each) { return each->id().text() == id; });
            EXPECT_NE(geometry, geometries.end()) << id;
            if (geometry == geometries.end()) continue;
            const OwnedBody inFile =
                readKernelFile(VandoralDataModel::nativePath((*geometry)->getExternalGeometry().sourcePath()));
            EXPECT_TRUE(inFile) << id;
            if (!inFile) continue;
            EXPECT_EQ(entry["body"]["faces"].size(), listed(getFacesFromBody, inFile.get()).size());
            EXPECT_EQ(entry["body"]["edges"].size(), listed(getEdgesFromBody, inFile.get()).size());
            EXPECT_EQ(entry["body"]["vertices"].size(), listed(getVerticesFromBody, inFile.get()).size());
        }
        return isInFile ? Writer::EMappingDataLocation::File : Writer::EMappingDataLocation::Annotation;
    }

    // The design of the latest export. It has to outlive the export, because `plate` and the keys
    // of the mapping data lead into it.
    std::unique_ptr<Pl::Design> part;
    Pl::ObjectPath plate;
    bool writesMappingData = true;
    Numbering numbering = Numbering::Shared;
    Writer::EGkmVersion version = Writer::EGkmVersion::Default;
    // Called by exportPart between the pick and the save when it is set; a test that sets it
    // clears it again.
    std::function<void()> beforeSave;
};

// Both releases: the oldest, which gets approximations, and the running one.
constexpr Writer::EGkmVersion kVersions[] = {Writer::EGkmVersion::Oldest, Writer::EGkmVersion::Default};

// Both changes keep the path of the part, so the earlier body is found, compared and given up.
// Once the holes are shifted, once the shape is the same and only its placement differs.
TEST_F(Reexport, AChangedPartIsWrittenAsItIsNow) {
    const Shape original = perforatedPlate(0);
    // On the wall of the hole around (2, 2) with radius 0.4, at half the plate's height. The shift
    // of 0.3 takes that point to x = 2.7, and the move by 2 to z = 2.5.
    const VxGePoint3d inFirstHole(2.4, 2, 0.5);
    const std::tuple<const char*, Shape, VxGeMatrix3d, VxGePoint3d> changes[] = {
        {"holes moved", perforatedPlate(0.3), {}, {2.7, 2, 0.5}},
        {"part moved", original, VxGeMatrix3d::translation({0, 0, 2}), {2.4, 2, 2.5}}};
    // Wherever a reader looks for the mapping data, it finds that of the latest export.
    for (const auto location : {Writer::EMappingDataLocation::File, Writer::EMappingDataLocation::Annotation}) {
        mappingLocation = location;
        for (const auto& [change, shape, placement, picked] : changes) {
            SCOPED_TRACE(change);
            fs::remove_all(folder / "out");
            exportPart(original, {}, inFirstHole);
            // Taken before the second export, since the warning has to name the file that the
            // earlier body came from.
            const std::string file = workingCopy();
            exportPart(shape, placement, picked);
            expectFolderToDescribe("out", {plate}, picked);
            EXPECT_THAT(log.warnings, ElementsAre(kChanged + file));
            EXPECT_THAT(log.errors, IsEmpty());
            log.warnings.clear();
        }
    }
}

// The parts are chosen so that a comparison of vertices, or of a few sample points, finds no
// difference. Each one is exported for both releases, as the oldest gets an approximation instead
// of the body itself.
TEST_F(Reexport, AChangeThatLeavesEveryVertexInPlaceIsWrittenAsItIsNow) {
    for (const Writer::EGkmVersion release : kVersions) {
        version = release;
        for (const Support::QuietChange& change : Support::quietChanges()) {
            SCOPED_TRACE(std::string(change.name) + " for release " + std::to_string(static_cast<int>(release)));
            fs::remove_all(folder / "out");
            exportPart(change.before, {}, change.onBoth);
            const std::string file = workingCopy();
            exportPart(change.after, {}, change.onBoth);
            expectFolderToDescribe("out", {plate}, change.onBoth);
            EXPECT_THAT(log.warnings, ElementsAre(kChanged + file));
            EXPECT_THAT(log.errors, IsEmpty());
            log.warnings.clear();

            // Unchanged since, it is kept with its tags, and its file stays as it is.
            const auto stamp = writtenAs(kernelFileOf(plate));
            // The body that was just written anew is the earlier one for this export. With nothing
            // changed it has to be recognised, for the approximated release as well, or each
            // export would lose the tags.
            exportPart(change.after, {}, change.onBoth);
            expectFolderToDescribe("out", {plate}, change.onBoth);
            EXPECT_EQ(writtenAs(kernelFileOf(plate)), stamp);
            EXPECT_THAT(log.warnings, IsEmpty());
            EXPECT_THAT(log.errors, IsEmpty());
        }
    }
}

// The second export picks another hole. The first hole's tag can only be there afterwards if the
// body was taken over from the file, since the host's own body has no tags.
TEST_F(Reexport, AnUnchangedPartKeepsItsBodyWithTheTagsOfEveryExport) {
    const Shape original = perforatedPlate(0);
    const VxGePoint3d inFirstHole(2.4, 2, 0.5);
    const VxGePoint3d inLastHole(17.8, 10, 0.5);
    for (const Writer::EGkmVersion release : kVersions) {
        SCOPED_TRACE(static_cast<int>(release));
        version = release;
        fs::remove_all(folder / "out");
        exportPart(original, {}, inFirstHole);
        exportPart(original, {}, inLastHole);
        expectFolderToDescribe("out", {plate}, inLastHole);
        EXPECT_THAT(tagsAt(inFirstHole), SizeIs(1));

        // The same study once more changes nothing in the kernel file.
        const std::string saved = *VandoralDataModel::readFile(kernelFileOf(plate));
        exportPart(original, {}, inLastHole);
        EXPECT_EQ(*VandoralDataModel::readFile(kernelFileOf(plate)), saved);
    }
    EXPECT_THAT(log.warnings, IsEmpty());
    EXPECT_THAT(log.errors, IsEmpty());
}

// A kernel file is left alone only if the file in the folder is known to hold what would be
// written. Each case either changes what would be written or changes a file behind the writer's
// back, and then checks whether the file is still the same one.
TEST_F(Reexport, AKeptBodyIsWrittenAgainOnlyWhereItsFileWouldChange) {
    const Shape original = perforatedPlate(0);
    const VxGePoint3d inFirstHole(2.4, 2, 0.5);
    const VxGePoint3d inLastHole(17.8, 10, 0.5);
    // The kernel file of another shape, which must not stay in the place of the part's.
    exportPart(perforatedPlate(0.3), {}, {2.7, 2, 0.5});
    const std::string otherShape = *VandoralDataModel::readFile(kernelFileOf(plate));
    // Takes a function instead of a path, because the path is known only once the export under
    // test has its writer. The returned step outlives this call, so it keeps its own copy of that
    // function.
    const auto replace = [&](const std::function<std::string()>& file) {
        return [&, file] { ASSERT_TRUE(VandoralDataModel::replaceFile(file(), otherShape)); };
    };

    // As copy and sync tools do: the same file, of the same length, with its time of modification set back. What
    // follows the end of a kernel file is not read, so a smaller one fits.
    ASSERT_TRUE(saveSatFile(Pl::ToIString(folder / "small.gkt"), Support::drilledPlate().makeBody().get(),
                            Writer::gkmMajorVersion(Writer::EGkmVersion::Default)));
    const std::string smallShape = folder.read("small.gkt");
    const auto rewriteInPlace = [&](const std::function<std::string()>& file) {
        return [&, file] {
            const std::string path = file();
            const auto modified = fs::last_write_time(path);
            std::string text = smallShape;
            ASSERT_LE(text.size(), fs::file_size(path));
            // Filled up with line breaks to the old length, so that neither size nor time of
            // modification gives the change away.
            text.resize(fs::file_size(path), '\n');
            // Opened for reading and writing, which does not cut the file off and keeps it the
            // same file, under whatever other names it has.
            std::fstream rewritten(path, std::ios::in | std::ios::out | std::ios::binary);
            ASSERT_TRUE(rewritten << text && rewritten.flush());
            rewritten.close();
            fs::last_write_time(path, modified);
            // Makes sure that the rewriting really happened, as a case in which it failed would
            // pass for the wrong reason.
            EXPECT_EQ(*VandoralDataModel::readFile(path), text);
        };
    };

    const auto projectsCopy = [&] { return kernelFileOf(plate); };
    const auto removeWorkingCopy = [&] { fs::remove(workingCopy()); };

    // The first step runs before the second export starts, the other between its reading and its
    // saving. An empty one is skipped.
    struct Case {
        const char* name;
        Writer::EGkmVersion release;
        VxGePoint3d picked;
        std::function<void()> beforeExport;
        std::function<void()> beforeSave;
        // Whether the project's copy is expected to be the very file that the first export wrote.
        bool isAsBefore;
    };
    const Case cases[] = {
        {"the same study", Writer::EGkmVersion::Default, inFirstHole, {}, {}, true},
        {"the same study for the oldest release", Writer::EGkmVersion::Oldest, inFirstHole, {}, {}, true},
        {"the same study without a working copy",
         Writer::EGkmVersion::Default,
         inFirstHole,
         removeWorkingCopy,
         {},
         true},
        {"another pick", Writer::EGkmVersion::Default, inLastHole, {}, {}, false},
        {"another release", Writer::EGkmVersion::Release229, inFirstHole, {}, {}, false},
        {"the project's copy replaced", Writer::EGkmVersion::Default, inFirstHole, {}, replace(projectsCopy), false},
        {"the working copy replaced",
         Writer::EGkmVersion::Default,
         inFirstHole,
         {},
         replace([&] { return workingCopy(); }),
         false},
        {"the project's copy replaced after it was read", Writer::EGkmVersion::Default, inFirstHole, removeWorkingCopy,
         replace(projectsCopy), false},
        {"the project's copy rewritten in place after it was read", Writer::EGkmVersion::Default, inFirstHole,
         removeWorkingCopy, rewriteInPlace(projectsCopy), false},
        {"the working copy rewritten in place",
         Writer::EGkmVersion::Default,
         inFirstHole,
         {},
         rewriteInPlace([&] { return workingCopy(); }),
         false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        fs::remove_all(folder / "out");
        // The first export is for the running release except where the case is about the oldest,
        // whose files have another extension. Only the case with another release thus changes it
        // between the two exports.
        version = each.release == Writer::EGkmVersion::Oldest ? each.release : Writer::EGkmVersion::Default;
        exportPart(original, {}, inFirstHole);
        const std::string first = *VandoralDataModel::readFile(kernelFileOf(plate));
        const auto firstStamp = writtenAs(kernelFileOf(plate));
        version = each.release;
        if (each.beforeExport) each.beforeExport();
        beforeSave = each.beforeSave;
        exportPart(original, {}, each.picked);
        // Cleared at once, or the first export of the next case would run it.
        beforeSave = {};

        expectFolderToDescribe("out", {plate}, each.picked);
        EXPECT_THAT(tagsAt(inFirstHole), SizeIs(1));
        // A file that is written anew is another file, even where it has the same bytes.
        const std::string saved = *VandoralDataModel::readFile(kernelFileOf(plate));
        // Compares which file it is and not only its bytes, so a needless rewrite with the same
        // result is noticed too.
        EXPECT_EQ(writtenAs(kernelFileOf(plate)) == firstStamp, each.isAsBefore);
        if (each.isAsBefore) {
            EXPECT_EQ(saved, first);
        }
        // Whatever was done to either copy, the two have the same bytes after the save.
        EXPECT_EQ(VandoralDataModel::readFile(workingCopy()), saved);
        // The kernel writes its major version at the start of a line near the beginning of the
        // file. The line break before it and the space after it keep 7 from matching 70.
        const std::string release = "\nversion " + std::to_string(Writer::gkmMajorVersion(each.release)) + ' ';
        EXPECT_THAT(saved, HasSubstr(release));
    }
    EXPECT_THAT(log.warnings, IsEmpty());
    EXPECT_THAT(log.errors, IsEmpty());
}

// Without the working copy the earlier body has to come from the project's copy, with its tags.
// The third export then starts from the working copy that the second one made again, so all three
// picks have to be tagged.
TEST_F(Reexport, AMissingWorkingCopyIsReadFromTheProjectsOwnAndMadeAgain) {
    const Shape original = perforatedPlate(0);
    const VxGePoint3d inFirstHole(2.4, 2, 0.5);
    const VxGePoint3d inLastHole(17.8, 10, 0.5);
    const VxGePoint3d inMiddleHole(9, 6, 0.5);
    for (const Writer::EGkmVersion release : kVersions) {
        SCOPED_TRACE(static_cast<int>(release));
        version = release;
        fs::remove_all(folder / "out");
        exportPart(original, {}, inFirstHole);
        fs::remove(workingCopy());
        exportPart(original, {}, inLastHole);
        expectFolderToDescribe("out", {plate}, inLastHole);
        EXPECT_THAT(tagsAt(inFirstHole), SizeIs(1));
        EXPECT_EQ(VandoralDataModel::readFile(workingCopy()), VandoralDataModel::readFile(kernelFileOf(plate)));

        exportPart(original, {}, inMiddleHole);
        for (const VxGePoint3d& picked : {inFirstHole, inLastHole, inMiddleHole})
            EXPECT_THAT(tagsAt(picked), SizeIs(1));
    }
    EXPECT_THAT(log.warnings, IsEmpty());
    EXPECT_THAT(log.errors, IsEmpty());
}

// The two copies should agree. Where they do not, the project's one decides, since it belongs to
// the project that a reader sees, and the damage must leave no trace in the result.
TEST_F(Reexport, AWorkingCopyThatIsNotTheProjectsGivesWayToItAndItsTags) {
    const Shape original = perforatedPlate(0);
    const VxGePoint3d inFirstHole(2.4, 2, 0.5);
    const VxGePoint3d inLastHole(17.8, 10, 0.5);
    std::string otherShape;
    // As another program, or a power cut before the project's save had put the working copy on the disk, leaves it.
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"left as it was", [] {}},
        {"replaced by another shape", [&] { ASSERT_TRUE(VandoralDataModel::replaceFile(workingCopy(), otherShape)); }},
        {"emptied", [&] { ASSERT_TRUE(VandoralDataModel::replaceFile(workingCopy(), "")); }},
    };
    for (const Writer::EGkmVersion release : kVersions) {
        version = release;
        fs::remove_all(folder / "out");
        // Made for each release, because the other shape has to be in the format that the
        // release's working copies have.
        exportPart(perforatedPlate(0.3), {}, {2.7, 2, 0.5});
        otherShape = *VandoralDataModel::readFile(kernelFileOf(plate));
        // What an export again writes where nothing is damaged, as every other case must write it.
        std::optional<std::string> undamaged;
        for (const auto& [damage, beforeExport] : damages) {
            SCOPED_TRACE(std::string(damage) + " for release " + std::to_string(static_cast<int>(release)));
            fs::remove_all(folder / "out");
            exportPart(original, {}, inFirstHole);
            beforeExport();
            exportPart(original, {}, inLastHole);
            expectFolderToDescribe("out", {plate}, inLastHole);
            EXPECT_THAT(tagsAt(inFirstHole), SizeIs(1));
            const std::string saved = *VandoralDataModel::readFile(kernelFileOf(plate));
            if (!undamaged) undamaged = saved;
            // The same bytes as without damage: neither the shape, nor the numbers, nor the tags
            // may depend on what happened to the working copy.
            EXPECT_EQ(saved, *undamaged);
            EXPECT_EQ(VandoralDataModel::readFile(workingCopy()), saved);
        }
    }
    EXPECT_THAT(log.warnings, IsEmpty());
    EXPECT_THAT(log.errors, IsEmpty());
}

// The body is kept for its tags, but its old numbers must not survive with it. The mapping data of
// the second export is checked against the numbers in the file, wherever that data is stored.
TEST_F(Reexport, AnUnchangedPartNumberedAnotherWayKeepsItsBodyWithTheNewNumbers) {
    const Shape original = perforatedPlate(0);
    for (const auto location : {Writer::EMappingDataLocation::File, Writer::EMappingDataLocation::Annotation}) {
        mappingLocation = location;
        numbering = Numbering::Shared;
        fs::remove_all(folder / "out");
        exportPart(original, {}, {2.4, 2, 0.5});
        numbering = Numbering::PerKind;
        exportPart(original, {}, {17.8, 10, 0.5});
        expectFolderToDescribe("out", {plate}, {17.8, 10, 0.5});
    }
    EXPECT_THAT(log.warnings, IsEmpty());
    EXPECT_THAT(log.errors, IsEmpty());
}

// The kills are spread over the length of an export, so that they fall into its different steps.
// Whatever the moment, a load afterwards has to find one complete state, the old or the new one.
TEST_F(Reexport, AKilledExportLeavesTheOldProjectOrTheNewOneWithItsOwnShape) {
    using Support::Clock;
    constexpr int kKills = 80;
    const Shape original = perforatedPlate(0);
    const Shape changed = perforatedPlate(0.3);
    // The state before is kept as a folder of its own and copied back for each kill, so that the
    // kills do not build on each other.
    exportPart(original, {}, {2.4, 2, 0.5});
    fs::copy(folder / "out", folder / "first");
    const OwnedBody before = readKernelFile(kernelFileOf(plate));

    // Exports the changed part again in a process of its own, killed after `delay` unless it is done by then.
    const auto exportInChild = [&](Clock::duration delay) {
        // A child is needed because the kill has to take the export in the middle of a step, with
        // nothing tidied up. Its design and writer are copies, so those of the parent stay as the
        // first export left them.
        return Support::runInChild(
            [&] {
                exportPart(changed, {}, {2.7, 2, 0.5});
                return !testing::Test::HasFailure();
            },
            delay);
    };
    // With a minute to go, this run is not meant to be cut short. It serves twice: its length sets
    // the range of the delays, and it leaves the finished new state in "out".
    const Clock::duration length = exportInChild(std::chrono::seconds(60));
    // The parent's writer is still the one of the first export, and yet names the right file,
    // since the geometry keeps its id when the part is exported again.
    const OwnedBody after = readKernelFile(kernelFileOf(plate));
    // If the two shapes counted as equal, the check below could not tell a mixed state from a
    // whole one.
    ASSERT_FALSE(isSameGeometry(before.get(), after.get()));

    std::minstd_rand random(static_cast<unsigned>(std::random_device()()));
    for (int kill = 0; kill < kKills; ++kill) {
        // One random moment in each of 80 equal slices: kill 20, for example, falls between 0.25
        // and 0.2625 of the export. This covers the whole length and still varies from run to run.
        const double share = (kill + std::uniform_real_distribution<double>(0.0, 1.0)(random)) / kKills;
        SCOPED_TRACE(testing::Message() << "killed after " << share << " of the export");
        fs::remove_all(folder / "out");
        fs::copy(folder / "first", folder / "out");
        exportInChild(std::chrono::duration_cast<Clock::duration>(length * share));

        // The study of the killed export comes with the shape that it was made for, or neither does.
        const VandoralDataModel::ProjectSimulation project = reopened("out");
        ASSERT_EQ(project.getGeometry().size(), 1);
        const OwnedBody inFile =
            readKernelFile(VandoralDataModel::nativePath(project.getGeometry()[0].getExternalGeometry().sourcePath()));
        ASSERT_TRUE(inFile);
        // Each export adds a study, so two of them mean that the new project was put in place, and
        // one that the old one is still there.
        const bool isNew = project.getProblemDefinitionStudies().size() == 2;
        EXPECT_TRUE(isNew || project.getProblemDefinitionStudies().size() == 1);
        EXPECT_TRUE(isSameGeometry(inFile.get(), isNew ? after.get() : before.get()));
    }
}

// The mapping data can lie beside the project in a file of its own, and has to change together
// with it. Many plates make the save long enough for kills to fall between its files.
TEST_F(Reexport, AKilledExportLeavesMappingDataThatDescribesTheProjectBesideIt) {
    using Support::Clock;
    using Location = Writer::EMappingDataLocation;
    constexpr int kPlates = 40;
    constexpr int kKills = 30;
    // Every plate changes from one hole to two, and so does the number of each kind of its entities.
    const auto exportInChild = [&](Location location, Clock::duration delay) {
        return Support::runInChild(
            [&] {
                mappingLocation = location;
                exportPlates(kPlates, 2);
                return !testing::Test::HasFailure();
            },
            delay);
    };

    // The two cases in which the place changes are the hardest: one place has to be filled and the
    // other emptied, and a reader must not find both or neither.
    std::minstd_rand random(static_cast<unsigned>(std::random_device()()));
    // The place of the mapping data stays, or changes with the export.
    const std::pair<Location, Location> places[] = {{Location::File, Location::File},
                                                    {Location::Annotation, Location::Annotation},
                                                    {Location::File, Location::Annotation},
                                                    {Location::Annotation, Location::File}};
    for (const auto& [before, after] : places) {
        mappingLocation = before;
        fs::remove_all(folder / "out");
        fs::remove_all(folder / "first");
        exportPlates(kPlates, 1);
        fs::copy(folder / "out", folder / "first");
        // Measured anew for each pair of places, as the time of a save depends on what it has to
        // write.
        const Clock::duration length = exportInChild(after, std::chrono::seconds(60));
        for (int kill = 0; kill < kKills; ++kill) {
            const double share = (kill + std::uniform_real_distribution<double>(0.0, 1.0)(random)) / kKills;
            SCOPED_TRACE(testing::Message()
                         << "mapping data in place " << static_cast<int>(before) << ", then " << static_cast<int>(after)
                         << ", killed after " << share << " of the export");
            fs::remove_all(folder / "out");
            fs::copy(folder / "first", folder / "out");
            exportInChild(after, std::chrono::duration_cast<Clock::duration>(length * share));

            // Each body's entries are those of the entities in its kernel file, whichever export that is from, and
            // they are where that export put them.
            const VandoralDataModel::ProjectSimulation project = reopened("out");
            ASSERT_EQ(project.getGeometry().size(), kPlates);
            const bool isNew = project.getProblemDefinitionStudies().size() == 2;
            // The number of studies tells which export the project is from, and the mapping data
            // has to be where that export was told to put it.
            EXPECT_EQ(mappingPlace(project), isNew ? after : before);
        }
    }
}

// An export into the same folder has to take away what an earlier one stored in a place that is no
// longer used. With no mapping data wanted, both places have to be empty.
TEST_F(Reexport, MappingDataMovedElsewhereOrDroppedLeavesNothingOfTheEarlierExport) {
    using Location = Writer::EMappingDataLocation;
    struct Case {
        const char* name;
        Location before;
        // Without a value the second export writes no mapping data.
        std::optional<Location> after;
    };
    const Case cases[] = {
        {"from the file to the annotation", Location::File, Location::Annotation},
        {"from the annotation to the file", Location::Annotation, Location::File},
        {"from the file to none", Location::File, std::nullopt},
        {"from the annotation to none", Location::Annotation, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        fs::remove_all(folder / "out");
        writesMappingData = true;
        mappingLocation = each.before;
        exportPlates(3, 1);
        EXPECT_EQ(mappingPlace(reopened("out")), each.before);

        // Each plate gains a hole, so that mapping data left from before would no longer describe it.
        writesMappingData = each.after.has_value();
        // Where none is written the location has no effect, so it just stays as it was.
        mappingLocation = each.after.value_or(each.before);
        exportPlates(3, 2);
        EXPECT_EQ(mappingPlace(reopened("out")), each.after);
    }
    EXPECT_THAT(log.errors, IsEmpty());
}

// An export syncs the files that it writes from threads of its own; in a host that may start none, it syncs them from
// the host's thread. The system counts the processes of a user who is not root, so root takes the place of one.
TEST_F(Reexport, AnExportWhereNoThreadCanBeStartedSyncsFromTheHostsOwn) {
    constexpr int kPlates = 20;
    constexpr uid_t kNobody = 65534;
    // The child gives up root below, so the folder has to belong to the user that it becomes, or
    // it could not write there.
    if (getuid() == 0) {
        ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
            ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        }
    }
    // The limit and the change of user cannot be taken back by a process without rights, so they
    // are left to a child.
    const pid_t child = fork();
    if (child == 0) {
        // The child itself already counts as one process of its user, so a limit of one leaves
        // room for no further thread.
        const rlimit none{1, 1};
        // The order matters: once the user is changed, the process may no longer change its
        // groups.
        const bool isUnprivileged =
            getuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
        bool exported = false;
        // An exception from a thread that could not be started would otherwise leave the child's
        // branch and unwind the fixture, folder included. Here it becomes a failed export.
        try {
            if (isUnprivileged && setrlimit(RLIMIT_NPROC, &none) == 0) exportPlates(kPlates, 1);
            exported = !testing::Test::HasFailure();
        } catch (const std::exception& exception) {
            std::cerr << "uncaught: " << exception.what() << '\n';
        }
        _exit(exported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended with status " << status;
    // Counted by the parent from the disk, so that a child that ended well without exporting is
    // noticed.
    EXPECT_EQ(reopened("out").getGeometry().size(), kPlates);
}

// A folder stands where the working copy should be, so the file can neither be read nor replaced.
// The export does without it and takes the project's copy for both purposes.
TEST_F(Reexport, AChangedPartWhoseWorkingCopyCannotBeWrittenReplacesTheProjectsCopy) {
    exportPart(perforatedPlate(0), {}, {2.4, 2, 0.5});
    const std::string file = workingCopy();
    const std::string projectsCopy = kernelFileOf(plate);
    fs::remove(file);
    fs::create_directory(file);
    exportPart(perforatedPlate(0.3), {}, {2.7, 2, 0.5});
    expectFolderToDescribe("out", {plate}, {2.7, 2, 0.5});
    EXPECT_TRUE(fs::is_directory(file));
    // What was exported before is read from the project's copy.
    EXPECT_THAT(log.warnings, ElementsAre(kChanged + projectsCopy));
    EXPECT_THAT(log.errors, IsEmpty());

    // Nothing is left beside the project, and the same writer saves it again.
    const std::set<std::string> names = {"modelMapping.json", "project.json", fs::path(file).filename(),
                                         fs::path(projectsCopy).filename()};
    // Names the complete contents, so any file that was staged and not moved or removed would
    // show. The working copy's name is among them because the folder put there is still in the
    // way.
    EXPECT_EQ(folder.names("out"), names);
    // The second save has the same obstacle, and must not fail or leave anything behind either.
    ASSERT_TRUE(writer->save());
    expectFolderToDescribe("out", {plate}, {2.7, 2, 0.5});
    EXPECT_EQ(folder.names("out"), names);
    EXPECT_THAT(log.errors, IsEmpty());
}

/// Every entry below `root`, with what it is and, for a file, its bytes; links are not followed.
std::map<std::string, std::string> snapshotOf(const fs::path& root) {
    std::map<std::string, std::string> entries;
    // The root stands under its own name and the rest under names relative to it, so that a root
    // that vanished or was replaced would change the result.
    entries[root.filename()] = "folder";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // Asked first, because the question for a folder follows a link and would answer for what
        // it leads to.
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            std::ostringstream bytes;
            bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
            entries[name] = bytes.str();
        }
    }
    return entries;
}

// An output folder may come from anyone. A link at any name that an export or its project save uses, to a folder or a
// file outside, changes nothing outside: the export succeeds, and the folder describes the part in a process that
// holds nothing of it, or the log names the entry.
TEST_F(Reexport, NothingOutsideChangesThroughALinkAtAnyOfTheExportsNames) {
    // A first round of exports gives the names that really occur and a complete folder to start
    // from. Each name is then tried with a link to a folder and with one to a file, for an export
    // again and, where the name can be known, for a first one.
    const Shape original = perforatedPlate(0);
    const VxGePoint3d picked(2.4, 2, 0.5);
    exportPart(original, {}, picked);
    // The names of the kernel files are made from this id, and an export again keeps it, so links
    // can be laid at those names in advance.
    const std::string id = writer->project().projectBase().getGeometry()[0].getExternalGeometry().id().text();
    // Besides those of the folder: the library's own, and those where the export writes its kernel file and stages
    // the project's copy of it and the mapping file.
    std::set<std::string> names = {"incoming.vandoral-tmp",       "save.vandoral-lock",
                                   "save.vandoral-journal",       id + ".next.gkt",
                                   id + ".gkt.partial",           id + ".file.gkt.partial",
                                   id + ".file.gkt.vandoral-tmp", "modelMapping.json.vandoral-tmp",
                                   "project.json.vandoral-tmp"};
    for (const std::string& name : folder.names("out")) names.insert(name);
    // A copy outside "out", from which the folder is restored for each case.
    const Support::ScratchFolder exported;
    fs::copy(folder / "out", exported.path());
    // The first export into a folder meets only the names that do not depend on its ids.
    const std::set<std::string> firstNames = {"project.json", "modelMapping.json", "incoming.vandoral-tmp",
                                              "save.vandoral-lock", "save.vandoral-journal"};

    for (const std::string& name : names) {
        for (const char* target : {"victim", "file"}) {
            for (const bool isFirst : {true, false}) {
                if (isFirst && !firstNames.contains(name)) continue;
                SCOPED_TRACE(name + " to " + target + (isFirst ? ", first export" : ", export again"));
                const Support::ScratchFolder outside;
                outside.write("victim/notes.txt", "the user's notes");
                outside.write("victim/sub/kept.txt", "kept");
                outside.write("file", "the user's file");
                // Both targets are recorded with everything below them, so a file that was
                // written, emptied, added or removed through the link shows as a difference.
                const auto before = snapshotOf(outside.path());
                fs::remove_all(folder / "out");
                if (!isFirst) fs::copy(exported.path(), folder / "out");
                // For a first export the folder has to be there for the link, and for an export
                // again this changes nothing.
                fs::create_directories(folder / "out");
                // The entry that has the name is taken away, whether file or folder, as a link
                // cannot be made over it.
                fs::remove_all(folder / ("out/" + name));
                fs::create_symlink(outside / target, folder / ("out/" + name));

                exportPart(original, {}, picked);
                EXPECT_EQ(snapshotOf(outside.path()), before);
                Support::runInChild(
                    [&] {
                        // Collects the child's failures instead of letting the framework handle
                        // them in a process that is not the one running the tests. They are
                        // printed to the error stream, and their number decides the result.
                        testing::TestPartResultArray failures;
                        {
                            const testing::ScopedFakeTestPartResultReporter reporter(
                                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                            // The child must not go on with the test, and unwind the folders of the parent.
                            try {
                                expectFolderToDescribe("out", {plate}, picked);
                            } catch (const std::exception& exception) {
                                std::cerr << exception.what() << std::endl;
                                return false;
                            }
                        }
                        for (int i = 0; i < failures.size(); ++i) {
                            std::cerr << failures.GetTestPartResult(i).message() << std::endl;
                        }
                        return failures.size() == 0;
                    },
                    std::chrono::minutes(1));
                // The messages depend on the name that was linked, and must not pile up from one
                // case to the next.
                log.errors.clear();
                log.warnings.clear();
            }
        }
    }
}

// The working copy and the project's copy are two names of one file, so a program that writes into
// the one in place changes the other as well, without a save and without a change to project.json.
// The next export recognises the body and keeps the tag that was added.
TEST_F(Reexport, AWorkingCopyWrittenInPlaceChangesTheProjectOutsideASaveAndAnExportAgainKeepsIt) {
    const Shape original = perforatedPlate(0);
    exportPart(original, {}, {2.4, 2, 0.5});
    const std::string project = folder.read("out/project.json");
    const auto tagsOf = [&](const std::string& path) {
        std::vector<std::string> tags;
        VandoralDataUtils::readGkmVandoralAttributes(readKernelFile(path).get(), tags);
        return tags;
    };

    // As a program does that writes the body back to the file that it read it from.
    const OwnedBody body = readKernelFile(workingCopy());
    VandoralDataUtils::writeGkmVandoralAttribute(body.get(), "written in place");
    ASSERT_TRUE(saveSatFile(Pl::ToIString(workingCopy()), body.get(), Writer::gkmMajorVersion(version)));
    // Read through the project's name, although it was written through the working copy's.
    EXPECT_THAT(tagsOf(kernelFileOf(plate)), ElementsAre("written in place"));
    EXPECT_EQ(folder.read("out/project.json"), project);

    // The pick tags a face, while the tag looked for is on the body itself, so the list still has
    // one element.
    exportPart(original, {}, {17.8, 10, 0.5});
    EXPECT_THAT(tagsOf(kernelFileOf(plate)), ElementsAre("written in place"));
    EXPECT_THAT(log.warnings, IsEmpty());
}

// A single square sheet: one face, four edges and four vertices, each of which starts one of the edges.
struct OneSheet : testing::Test {
    // Members are initialised in the order of their declaration: the part, the skin and the placed
    // instance need the design, and the writer needs the folder.
    Pl::Design design{L"Sheet"};
    Pl::Comp::Component& part = design.addComponent(L"Part");
    Ap::ShellBody& skin = design.addShellBody(part, L"Skin", Shape::sheet({0, 0, 0}, {4, 0, 0}, {0, 4, 0}), 0.2);
    Pl::Comp::ComponentInstance& placed = design.place(part, *design.root(), L"Placed");
    Support::HostLog log;
    Support::ScratchFolder folder;
    Writer writer{folder / "out", WriterProject::EType::Simulation, WriterStudy::EType::LinearStress};
};

// The file is not put together by a JSON library's value tree in memory and compared as such, but
// as text, down to tabs and line breaks. Keys come in alphabetical order and each list starts on a
// line of its own.
TEST_F(OneSheet, TheMappingFileIsLaidOutAsTheJsonWriterLaysItOut) {
    writer.writeMappingData(true);
    writer.mappingDataLocation(Writer::EMappingDataLocation::File);
    ASSERT_TRUE(writer.createOutputDirecory());
    writer.addModel(design.root(), false);
    ASSERT_TRUE(writer.writeModel() && writer.save());

    // The face has the host id 1 and the edges 2 to 5; a vertex is named through the edge that starts at it.
    const std::string body =
        "0-" + std::to_string(Pl::queryInterface<Pl::Entity>(design.pathOf({placed}, skin).front())->id()) + ":" +
        std::to_string(placed.id()) + ":" + std::to_string(skin.id());
    // One element of a list. `qualifier` is the host's id of the entity, and for a vertex that of
    // the edge.
    const auto entry = [&](int ordinal, int number, int qualifier, int clientType) {
        return "\t\t\t\t\t{\n\t\t\t\t\t\t\"geometryComponentId\" : " + std::to_string(ordinal) +
               ",\n\t\t\t\t\t\t\"gkmId\" : " + std::to_string(number) + ",\n\t\t\t\t\t\t\"refKey\" : \"" +
               Pl::Base64::toBase64(body + "+" + std::to_string(qualifier) + "+" + std::to_string(clientType)) +
               "\"\n\t\t\t\t\t}";
    };
    // Consecutive numbers go with consecutive host ids, and each element but the last is followed
    // by a comma.
    const auto list = [&](int firstNumber, int firstQualifier, int count, int clientType) {
        std::string text = "\n\t\t\t\t[\n";
        for (int i = 0; i < count; ++i) {
            text += entry(i, firstNumber + i, firstQualifier + i, clientType) + (i + 1 < count ? ",\n" : "\n");
        }
        return text + "\t\t\t\t]";
    };
    // The body has the number 5000, its face 5001, the edges 5002 to 5005 and the vertices 5006 to
    // 5009. Edges and vertices use the same host ids, 2 to 5, and differ in the client type alone.
    const std::string expected =
        "{\n\t\"bodies\" : \n\t[\n\t\t{\n\t\t\t\"body\" : \n\t\t\t{\n"
        "\t\t\t\t\"bodyType\" : \"thinShell\",\n"
        "\t\t\t\t\"edges\" : " +
        list(5002, 2, 4, Pl::ClientType::Edge) + ",\n\t\t\t\t\"faces\" : " + list(5001, 1, 1, Pl::ClientType::Face) +
        ",\n\t\t\t\t\"geometryComponentId\" : 0,\n\t\t\t\t\"gkmId\" : 5000,\n\t\t\t\t\"refKey\" : \"" +
        Pl::Base64::toBase64(body + "+0+8") + "\",\n\t\t\t\t\"vandoralId\" : \"" +
        writer.project().projectBase().getGeometry()[0].id().text() +
        "\",\n\t\t\t\t\"vertices\" : " + list(5006, 2, 4, Pl::ClientType::StartVertex) + "\n\t\t\t}\n\t\t}\n\t]\n}";
    EXPECT_EQ(folder.read("out/modelMapping.json"), expected);
}

// A kind that the enumeration does not name, such as 7, is exported like the unknown one instead
// of being refused.
TEST_F(OneSheet, EachKindOfShellHasItsBodyType) {
    using Kind = Ap::ShellBody::Kind;
    using Type = BodyInfo::EBodyType;
    const std::tuple<Kind, Type, const char*> kinds[] = {{Kind::Thin, Type::ThinShell, "thinShell"},
                                                         {Kind::Offset, Type::OffsetShell, "offsetShell"},
                                                         {Kind::NativeSurface, Type::NativeSurface, "nativeSurface"},
                                                         {Kind::Unknown, Type::Unknown, "unknown"},
                                                         {Kind{7}, Type::Unknown, "unknown"}};
    for (const auto& [kind, type, text] : kinds) {
        auto& shell = design.addComponent(L"Shell");
        design.addShellBody(shell, L"Skin", Shape::sheet({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0.5, kind);
        design.place(shell, *design.root(), L"Shell");
    }
    writer.writeMappingData(true);
    ASSERT_TRUE(writer.createOutputDirecory());
    writer.addModel(design.root(), false);
    ASSERT_TRUE(writer.writeModel());

    Pl::JSONNode mapping;
    ASSERT_TRUE(writer.project().getAnnotation("MappingData", mapping));
    // The fixture's own sheet comes first and the five shells follow, which is why the loop looks
    // at index i + 1.
    ASSERT_THAT(writer.bodiesInfo(), SizeIs(6));
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const auto& [kind, type, text] = kinds[i];
        const BodyInfo& info = writer.bodiesInfo()[i + 1];
        EXPECT_EQ(info.bodyType(), type) << text;
        // The host's 0.5 cm arrive as 0.005 m. The same thickness is the key of the offset
        // definitions, with the single face of the sheet under it.
        EXPECT_EQ(info.shellThickness(), 0.005) << text;
        EXPECT_THAT(info.getOffsetShellDefinitions(), ElementsAre(testing::Pair(0.005, SizeIs(1)))) << text;
        EXPECT_EQ(mapping["bodies"][i + 1]["body"]["bodyType"].asHString(), text);
    }
    EXPECT_THAT(log.errors, IsEmpty());
}

// Two assemblies built separately have to give equal folders, file names included, so nothing in
// an export may depend on the run or on objects in memory.
TEST_F(Export, TheSameDesignBuiltAgainExportsTheSame) {
    const auto exportInto = [&](const std::string& name, const Pl::Design& source) {
        writer = makeWriter(folder / name);
        writer->writeMappingData(true);
        writer->mappingDataLocation(Writer::EMappingDataLocation::File);
        writer->addModel(source.root(), false);
        EXPECT_TRUE(writer->writeModel() && writer->save());
    };
    // Leaves out the paths that the library itself lists as standard exceptions, and compares with
    // the first export.
    const auto differences = [&](const std::string& name) {
        Pl::Status status;
        VandoralDataUtils::compareVandoralFolders(
            nullptr, Pl::ToIString(folder / "first"), Pl::ToIString(folder / name),
            VandoralDataUtils::standardVandoralCompareJsonIgnorePaths({}), status);
        return status.errors();
    };
    Support::Assembly again;
    exportInto("first", design);
    exportInto("second", again.design);
    EXPECT_THAT(differences("second"), IsEmpty());
    EXPECT_EQ(folder.names("first"), folder.names("second"));
    EXPECT_TRUE(makeWriter(folder / "third")->project().load(folder / "second"));

    // The counter-check: with the lid suppressed the design is a different one, and the comparison
    // has to say so. Otherwise the equality above would prove little.
    again.design.suppress({again.lid});
    exportInto("third", again.design);
    EXPECT_THAT(differences("third"), testing::Contains(L"Error: Files Different - 'project.json'"));
}

// With overrides ignored, the hidden occurrence is exported too, and the replaced one has the
// plate's own body again, with 7 faces instead of the cube's 6.
TEST_F(Export, OverridesCanBeIgnored) {
    writer->addModel(design.root(), true);
    EXPECT_THAT(internalNames(),
                ElementsAre("Top/Left|Body_1", "Top/Right|Body_1", "Replaced|Body_1", "Hidden|Body_1", "Lid|Body_1"));
    EXPECT_THAT(writer->bodiesInfo()[2].facesMap(), SizeIs(7));
}

// Three bodies are added to the lid's component: an open sheet that is no shell body, an empty
// one, and a plate cut in two. Only the last is exported, as Body_2, right after the skin, so the
// other two have used up no index.
TEST_F(Export, ABodyThatCannotBeExportedTakesNoIndex) {
    const auto& sheet = design.addBody(cover, L"Sheet", Shape::sheet({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    design.addBody(cover, L"Nothing", Shape());
    design.addBody(cover, L"Halves", Support::drilledPlate().cut(Shape::box({6, -1, -1}, {7, 7, 2})));
    writer->addModel(design.root(), false);

    // One message for the sheet and none for the empty body, which is passed over silently.
    EXPECT_THAT(
        log.errors,
        ElementsAre("*SIM* non-solid body wasn't a shell body. BodyType=2 , numFaces=1 , numEdges=4, entityID=" +
                    std::to_string(sheet.id()) + ", isClosed=0, has2SidedFaces=1"));
    const std::vector<BodyInfo>& bodies = writer->bodiesInfo();
    ASSERT_THAT(bodies, SizeIs(5));
    EXPECT_EQ(bodies[0].userName(), L"Top/Left");
    EXPECT_EQ(bodies[4].userName(), L"Lid|Body_2");
    // Taking out the strip between x = 6 and 7 leaves two separate pieces in one body.
    EXPECT_EQ(bodies[4].numLumps(), 2);
    EXPECT_EQ(bodies[3].shellThickness(), 0.002);
    // The skin's body has the number 5093, so its only face has 5094; the thickness is in metres.
    EXPECT_EQ(bodies[3].getOffsetShellDefinitions(), (BodyInfo::OffsetShellDefinitions{{0.002, {5094}}}));

    std::string name;
    findGenericNameAttribute(writer->gkmBodies()[4].get(), "ATTRIB_XACIS_NAME", name);
    EXPECT_EQ(name, "Lid|Body_2");
}

// A body chosen by hand keeps the name that it would have in a full export, counted within its
// component. Suppression does not keep it out, while an occurrence without a body and an empty
// path are passed over.
TEST_F(Export, ChosenBodiesAreNamedByTheirPlaceInTheComponent) {
    auto& second = design.addBody(cover, L"Second", Shape::box({0, 0, 0}, {1, 1, 1}));
    auto& loose = design.addBody(*design.root(), L"Loose", Shape::box({0, 0, 0}, {1, 1, 1}));
    std::vector<Pl::ObjectPath> paths = {faceNear(design.pathOf({lid}, second), {}),
                                         design.pathOf({top}),
                                         {},
                                         design.pathOf({hidden}, plateBody),
                                         cube,
                                         design.pathOf({}, loose)};
    writer->addBody(design.root(), paths);
    ASSERT_TRUE(writer->writeModel());

    EXPECT_THAT(internalNames(), ElementsAre("Lid|Body_2", "Hidden|Body_1", "Replaced|Body_1", "Assembly|Body_1"));
    // The list is changed in place: a path to a face comes back as the path to its body, so that
    // the caller can look up the result with it.
    EXPECT_EQ(paths[0], design.pathOf({lid}, second));
    EXPECT_EQ(paths[1].leafClientType(), Pl::ClientType::Body);
    EXPECT_EQ(geometryOf(paths[5]).getName(), "Loose");
    // In the design but not among the chosen paths, so the project does not know it.
    EXPECT_FALSE(writer->lookupVandoralBody(skin).isValid());
}

// With a method that is not one of the known ones the kernel's entities stay without numbers. The
// map from numbers to faces then has the single key 0 for them all.
TEST_F(Export, AnUnknownNumberingMethodNumbersNothing) {
    writer->pidNumberingMethod(Numbering{2});
    writer->addModel(design.root(), false);
    EXPECT_EQ(pidOf(writer->gkmBodies()[0].get()), -1);
    EXPECT_THAT(writer->bodiesInfo()[0].facesMap(), ElementsAre(testing::Key(0)));
}

// The cylinders are collected only when the writer is made for a generative project; otherwise a
// face of a hole is answered like a plane one.
TEST_F(Export, OnlyGenerativeProjectsKnowTheirCylinders) {
    const Pl::ObjectPath hole = faceNear(rightPlate, {23, 2, 5.5});
    ASSERT_TRUE(describeModel());
    EXPECT_FALSE(writer->lookupVandoralBody(hole).vandoralBody()->isFaceCylinder(hole));

    writer = makeWriter(folder / "generative", true);
    ASSERT_TRUE(describeModel());
    const Body& body = *writer->lookupVandoralBody(hole).vandoralBody();
    double start[3];
    double end[3];
    double radius = 0;
    ASSERT_TRUE(body.faceCylinderInfo(hole, start, end, radius));
    // The hole's axis runs through the right plate at (23, 2) from z = 5 to 6 in centimetres,
    // which is (0.23, 0.02) and 0.05 to 0.06 in metres.
    EXPECT_THAT(VxGePoint3d(start[0], start[1], start[2]), IsAt(0.23, 0.02, 0.05));
    EXPECT_THAT(VxGePoint3d(end[0], end[1], end[2]), IsAt(0.23, 0.02, 0.06));
    EXPECT_EQ(radius, 0.005);
    // This face is not one of a hole, so the call fails even for a generative project.
    EXPECT_FALSE(body.faceCylinderInfo(faceNear(rightPlate, {28, 3, 9}), start, end, radius));
}

// The numbers 7, 12, 20 and 30 have the ordinals 0 to 3. Face 1 with 12 is therefore 1. Face 2 has
// both 7 and 20 and answers with the first, 7. Face 3 is 3 and not 2, because the second number of
// face 2 counts as well.
TEST_F(Export, OrdinalsAreRanksAmongAllNumbers) {
    const auto face = [&](int id) { return cube.qualified(Pl::ClientType::Face, id); };
    BodyInfoBuilder builder;
    builder.withObjectPath(cube).withFacesMap({{12, face(1)}, {7, face(2)}, {20, face(2)}, {30, face(3)}});
    const BodyInfo info(std::move(builder));
    EXPECT_TRUE(info.containsGeometry(face(3)));
    EXPECT_FALSE(info.containsGeometry(cube));

    Body body;
    // Without a kernel body nothing can be built.
    EXPECT_FALSE(body.build(nullptr, info, SolverUnits::getSolverUnitForLength(), true));
    ASSERT_TRUE(body.build(plateBody.gkmBody(), info, SolverUnits::getSolverUnitForLength(), true));
    EXPECT_EQ(body.lookupFaceID(face(2), Body::PID), 7);
    EXPECT_EQ(body.lookupFaceID(face(1), Body::ORDINAL), 1);
    EXPECT_EQ(body.lookupFaceID(face(3), Body::ORDINAL), 3);
    // The path is looked up among the edges, where it is not, and -1 stands for that.
    EXPECT_EQ(body.lookupEdgeID(face(1), Body::PID), -1);
}

// Fixes the defaults as plain numbers, since callers may pass numbers for the enumerations. Making
// a writer has no effect on the disk.
TEST_F(Export, ANewWriterWritesForTheRunningKernelAndNoMappingData) {
    const Writer untouched(folder / "never made", WriterProject::EType::Simulation, WriterStudy::EType::Modal);
    EXPECT_FALSE(folder.has("never made"));
    EXPECT_EQ(untouched.gkmVersion(), Writer::EGkmVersion{0});
    EXPECT_EQ(untouched.pidNumberingMethod(), Numbering{0});
    EXPECT_EQ(untouched.mappingDataLocation(), Writer::EMappingDataLocation{0});
    EXPECT_FALSE(untouched.writeMappingData() || untouched.writeForAnsys());

    int running = 0;
    int minor = 0;
    versionNumber(running, minor);
    // Only 1 and 3 stand for fixed releases, with the majors 7 and 229. The others, including 5,
    // give the kernel that is running.
    for (const auto& [version, major] : {std::pair{0, running}, {1, 7}, {2, running}, {3, 229}, {5, running}}) {
        EXPECT_EQ(Writer::gkmMajorVersion(Writer::EGkmVersion{version}), major) << version;
    }

    writer->gkmVersion(Writer::EGkmVersion{3});
    writer->mappingDataLocation(Writer::EMappingDataLocation::File);
    ASSERT_TRUE(describeModel() && writer->save());
    EXPECT_THAT(*VandoralDataModel::readFile(kernelFileOf(cube)), HasSubstr("\nversion 229 "));
    // A location alone does not turn mapping data on: neither the file nor the annotation appears.
    EXPECT_FALSE(folder.has("out/modelMapping.json"));
    Pl::JSONNode mapping;
    EXPECT_FALSE(writer->project().getAnnotation("MappingData", mapping));
}

// The oldest release gets bodies without cylindrical faces, in files with another extension.
TEST_F(Export, TheOldestReleaseGetsApproximatedBodiesInSatFiles) {
    writer->gkmVersion(Writer::EGkmVersion::Oldest);
    ASSERT_TRUE(describeModel());
    // Describing the model only reserves the file, and the contents come with the save. The second
    // save shows that the approximated bodies can be written again.
    EXPECT_EQ(fs::file_size(kernelFileOf(leftPlate)), 0);
    ASSERT_TRUE(writer->save() && writer->save());

    EXPECT_THAT(kernelFileOf(leftPlate), testing::EndsWith(".file.sat"));
    EXPECT_THAT(*VandoralDataModel::readFile(kernelFileOf(leftPlate)), HasSubstr("\nversion 7 "));
    const OwnedBody inFile = readKernelFile(kernelFileOf(leftPlate));
    EXPECT_THAT(listed(getFacesFromBody, inFile.get()), testing::Each(testing::Not(testing::Truly(isFaceCylindrical))));
    EXPECT_THAT(log.errors, IsEmpty());
}

// A writer without a model still writes mapping data, with an empty "bodies", and its project
// serves below as the earlier one.
TEST_F(Export, MappingDataThatCannotBeWrittenIsAFailure) {
    writer->writeMappingData(true);
    writer->mappingDataLocation(Writer::EMappingDataLocation::File);
    ASSERT_TRUE(writer->writeModel() && writer->save());
    EXPECT_EQ(Pl::JSONNode(folder.read("out/modelMapping.json")).stringify(false), R"({"bodies":{}})");

    // The save that cannot put it in place leaves the earlier project, which has no bodies.
    fs::remove(folder / "out/modelMapping.json");
    // A folder with something in it cannot be replaced by a file, so the mapping file cannot be
    // put in place.
    folder.write("out/modelMapping.json/in the way", "");
    ASSERT_TRUE(describeModel());
    EXPECT_FALSE(writer->save());
    EXPECT_THAT(log.errors, ElementsAre(HasSubstr("modelMapping.json")));
    // The project on the disk is still the one without bodies: mapping data and project change
    // together or not at all.
    EXPECT_THAT(reopened("out").getGeometry(), IsEmpty());
}

// A save drops geometries whose kernel files are gone, which moves the later ones forward. Lookups
// made by place have to follow.
TEST_F(Export, LookupsStayRightWhenGeometriesAreDropped) {
    // Enough of them for the lookups to go through an index.
    std::vector<Pl::ObjectPath> pins;
    for (int i = 0; i < 20; ++i) pins.push_back(design.addPart(std::to_wstring(i), Shape::cylinder({}, {0, 0, 1}, 1)));
    ASSERT_TRUE(describeModel());
    fs::remove(kernelFileOf(leftPlate));
    fs::remove(kernelFileOf(rightPlate));
    fs::rename(kernelFileOf(skin), fs::path(kernelFileOf(skin)).replace_extension(".file.gkt"));
    ASSERT_TRUE(writer->save());

    // Four bodies of the assembly and 20 pins, less the two plates whose files were removed.
    EXPECT_EQ(writer->project().projectBase().getGeometry().size(), 22);
    EXPECT_FALSE(writer->lookupVandoralBody(rightPlate).isValid());
    EXPECT_EQ(geometryOf(faceNear(skin, {})).getName(), "Lid > Skin");
    EXPECT_EQ(geometryOf(pins.back()).getName(), "19 > Body");
    // The cube was third, behind the two plates, and is now the first.
    EXPECT_EQ(writer->vandoralBodies().at(cube).second, 0);

    // After the project is emptied, a lookup must not find what an index still remembers.
    writer->project().clear();
    EXPECT_FALSE(writer->lookupVandoralBody(cube).isValid());
}

// Once with the writer that saved before, and once with a new one that has not loaded the project.
// In both cases a kernel file that cannot be written makes the save fail, but does not cost the
// file that was there.
TEST_F(Export, AKernelFileThatCannotBeWrittenKeepsItsOldContents) {
    ASSERT_TRUE(describeModel() && writer->save());
    const std::string saved = kernelFileOf(cube);

    for (const bool byNewWriter : {false, true}) {
        if (byNewWriter) {
            writer = makeWriter(folder / "out");
            ASSERT_TRUE(describeModel());
        }
        // Neither the project's copy nor the writer's own file can be replaced.
        const std::string file = kernelFileOf(cube);
        const std::string ownFile = folder / ("out/" + geometryOf(cube).getExternalGeometry().id().text() + ".gkt");
        // The new contents are first written under the name with ".partial". A folder of that name
        // is in the way, so the writing fails before the real file is touched.
        for (const std::string& name : {file, ownFile}) fs::create_directory(name + ".partial");
        // Serves as a mark: finding this name in project.json below shows that the project itself
        // was written in spite of the failure.
        writer->project().name(file);
        log.errors.clear();

        EXPECT_FALSE(writer->save());
        EXPECT_THAT(log.errors, ElementsAre(StartsWith("*SIM* saveSatFile failed ")));
        EXPECT_TRUE(readKernelFile(saved));
        EXPECT_THAT(folder.read("out/project.json"), HasSubstr(file));
    }
}

// Three exports with a new writer each, as in three sessions. What the first one set on its
// project, name and tag, has to be there after the last.
TEST_F(Export, AReloadedProjectKeepsItsGeometriesAndTheTagsOfEveryExport) {
    const auto tagAndSave = [&](const std::string& tag) {
        // Puts the tag on the body that is waiting to be written, found by the id of its geometry,
        // so it reaches the file with the next save.
        VandoralDataUtils::writeGkmVandoralAttribute(writer->gktsForWriting().at(geometryOf(cube).id().text()), tag);
        return writer->save();
    };
    ASSERT_TRUE(describeModel());
    geometryOf(cube).setName("Renamed");
    const std::string damaged = kernelFileOf(skin);
    ASSERT_TRUE(tagAndSave("first"));
    // Cuts the file off within its first 100 bytes, so that it is there but cannot be read.
    fs::resize_file(damaged, 100);

    for (const char* tag : {"second", "third"}) {
        writer = makeWriter(folder / "out");
        ASSERT_TRUE(writer->project().load(folder / "out") && describeModel() && tagAndSave(tag));
    }
    EXPECT_EQ(writer->project().projectBase().getGeometry().size(), 4);
    EXPECT_EQ(geometryOf(cube).getName(), "Renamed");
    std::vector<std::string> tags;
    VandoralDataUtils::readGkmVandoralAttributes(readKernelFile(kernelFileOf(cube)).get(), tags);
    EXPECT_THAT(tags, ElementsAre("first", "second", "third"));
    // One message for two exports again: the first of them reports the damaged file and writes the
    // skin anew, and the next one reads it without trouble.
    EXPECT_THAT(log.errors, ElementsAre("Vandoral GKT reload error: file=" + damaged));
    EXPECT_TRUE(readKernelFile(kernelFileOf(skin)));
}

// An export into a folder that holds an earlier one takes the earlier body only from a kernel file within the folder:
// one behind a link that leads out was never exported there, so the body is written anew, without its tags.
TEST_F(Export, AKernelFileBehindALinkOutOfTheFolderIsNeverReadAgain) {
    const auto tagAndSave = [&](const std::string& tag) {
        VandoralDataUtils::writeGkmVandoralAttribute(writer->gktsForWriting().at(geometryOf(cube).id().text()), tag);
        return writer->save();
    };
    // A complete export in another folder, with a tag of its own that would show if its file were
    // read.
    writer = makeWriter(folder / "elsewhere");
    ASSERT_TRUE(describeModel() && tagAndSave("elsewhere"));
    const std::string elsewhere = kernelFileOf(cube);
    writer = makeWriter(folder / "out");
    ASSERT_TRUE(describeModel() && tagAndSave("first"));
    const std::string linked = kernelFileOf(cube);
    fs::remove(linked);
    // The project's entry now leads to a good kernel file of the same cube, so nothing but its
    // place speaks against reading it.
    fs::create_symlink(elsewhere, linked);

    writer = makeWriter(folder / "out");
    ASSERT_TRUE(writer->project().load(folder / "out") && describeModel() && tagAndSave("second"));
    std::vector<std::string> tags;
    VandoralDataUtils::readGkmVandoralAttributes(readKernelFile(kernelFileOf(cube)).get(), tags);
    // Neither "elsewhere" nor "first" is there: the body behind the link was not taken, and the
    // earlier body's tag has gone with the file that was replaced.
    EXPECT_THAT(tags, ElementsAre("second"));
    EXPECT_THAT(log.errors, testing::Contains("Vandoral GKT reload error: file=" + linked +
                                              ": it is a link that leads out of the project folder"));
}

// The loaded project refers to the files in "out", and numbering, removal and saving might each
// lead back to them. All results have to go to "other" instead.
TEST_F(Export, TheFolderThatAProjectWasLoadedFromIsNeverChanged) {
    ASSERT_TRUE(describeModel() && writer->save());
    const auto before = contentsOf("out");

    writer = makeWriter(folder / "other");
    // Another method than the one that "out" was exported with, so that the bodies have to be
    // written with new numbers.
    writer->pidNumberingMethod(Numbering::PerKind);
    ASSERT_TRUE(writer->project().load(folder / "out") && describeModel());
    // Removing a geometry from the project must not remove its file from the folder that it came
    // from.
    writer->project().projectBase().getGeometry().removeAt(0);
    ASSERT_TRUE(writer->save() && writer->save());

    EXPECT_EQ(contentsOf("out"), before);
    EXPECT_THAT(kernelFileOf(cube), StartsWith(folder / "other"));
    // The third body, counted per kind from 0. Its number is that of the description, and the
    // removal of the first geometry does not change it.
    EXPECT_EQ(pidOf(readKernelFile(kernelFileOf(cube)).get()), 2);
}

// Entries of the project are replaced by a link to a folder, a link to a file and a pipe, and a
// link stands where a new file would be staged. The export has to end, leave the targets alone and
// put real kernel files in place.
TEST_F(Export, LinksAndPipesInALoadedFolderLeadNowhere) {
    ASSERT_TRUE(describeModel());
    const std::string linkedToFolder = kernelFileOf(cube);
    const std::string pipe = kernelFileOf(skin);
    const std::string linkedToFile = kernelFileOf(rightPlate);
    ASSERT_TRUE(writer->save());

    folder.write("outside/file", "untouched");
    for (const std::string& name : {linkedToFolder, pipe, linkedToFile, kernelFileOf(rightPlate)}) fs::remove(name);
    fs::create_directory_symlink(folder / "outside", linkedToFolder);
    fs::create_symlink(folder / "outside/file", linkedToFile);
    fs::create_symlink(folder / "outside/file", kernelFileOf(leftPlate) + ".partial");
    // Opening a pipe to read waits until somebody writes to it, so an export that tried to read it
    // like a file would hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), S_IRWXU), 0);
    const auto before = contentsOf("outside");

    writer = makeWriter(folder / "out");
    ASSERT_TRUE(writer->project().load(folder / "out") && describeModel() && writer->save());
    EXPECT_EQ(contentsOf("outside"), before);
    for (const auto& body : {leftPlate, rightPlate, cube, skin}) EXPECT_TRUE(readKernelFile(kernelFileOf(body)));
}

// Cleaning twice in a row succeeds both times: a folder that is not there counts as cleaned. What
// lies below it goes as well.
TEST_F(Export, TheOutputFolderIsMadeAndRemovedOnRequest) {
    folder.write("out/inner/file", "");
    EXPECT_TRUE(writer->createOutputDirecory() && writer->cleanOutputDirecory() && writer->cleanOutputDirecory());
    EXPECT_FALSE(folder.has("out"));

    Writer nowhere("", WriterProject::EType::Simulation, WriterStudy::EType::Modal);
    EXPECT_FALSE(nowhere.createOutputDirecory());
    EXPECT_FALSE(nowhere.save());
    EXPECT_THAT(log.errors, ElementsAre("Error creating output folder.",
                                        StartsWith("*VANDORAL* Ap::Vdm::Writer cannot save project: . Messages: ")));
}

}  // namespace
