#pragma once

#include <DataModel/Platform/Stamps.h>
#include <VandoralDataModel/Utility/SequenceIndex.h>
#include <VandoralDataModel/Writer/Body.h>
#include <VandoralDataModel/Writer/BodyInfo.h>
#include <VandoralDataModel/Writer/KernelMarks.h>
#include <VandoralDataModel/Writer/WriterProject.h>
#include <VandoralDataModel/Writer/WriterStudy.h>
#include <host/Design/Traversal.h>
#include <host/Kernel/GKMInterface.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Ap::Vdm {

/// The exported body that a host path lies on, and where its geometry is.
class LookupVandoralBodyData {
public:
    LookupVandoralBodyData() = default;
    LookupVandoralBodyData(const Body* body, unsigned long long geometryId) : body_(body), geometryId_(geometryId) {}

    bool isValid() const { return body_ != nullptr; }

    /// Belongs to the writer.
    const Body* vandoralBody() const { return body_; }

    /// The index among the project's geometries, at the time of the lookup.
    unsigned long long geometryId() const { return geometryId_; }

private:
    const Body* body_ = nullptr;
    unsigned long long geometryId_ = 0;
};

/// One export of a design into a project folder. The host calls, in this order:
///
///     Writer writer(folder, WriterProject::EType::Simulation, WriterStudy::EType::LinearStress);
///     writer.createOutputDirecory();
///     writer.addModel(rootComponent, false);
///     writer.writeModel();
///     writer.study().add...(...);
///     writer.save();
///
/// Failures are written to the host's log. Nothing outside the output folder is ever changed.
class Writer {
public:
    /// The kernel release that the kernel files are written for.
    enum class EGkmVersion : std::int32_t {
        Default = 0,
        /// Release 7: bodies are approximated, and the files end in ".sat" instead of ".gkt".
        Oldest = 1,
        Running = 2,
        Release229 = 3,
    };

    /// Under any other value nothing is numbered.
    enum class EPidNumberingMethod : std::int32_t {
        /// One running number for all entities of the export, from 5000.
        Shared = 0,
        /// Bodies count from 0, and so do the faces, the edges and the vertices of each.
        PerKind = 1,
    };

    /// Under any other value the mapping data is stored nowhere. What earlier exports left in the other place, or in
    /// either where this export stores none, goes in the same commit as the project.
    enum class EMappingDataLocation : std::int32_t {
        /// The project's annotation "MappingData".
        Annotation = 0,
        /// "modelMapping.json" in the output folder, which `save` puts in place in the same commit as the project.
        File = 1,
    };

    using OwnedBody = Pl::GKMInterface::OwnedBody;

    /// By host path: the description of an exported body, and the index of its geometry in the project.
    using ExportedBodies = std::map<Pl::ObjectPath, std::pair<std::unique_ptr<Body>, std::uint64_t>>;

    /// That index, once a save has dropped the geometry.
    static constexpr std::uint64_t kNoGeometry = UINT64_MAX;

    /// Makes a project with one study, and nothing on disk. Throws `std::bad_cast` when the two types do not suit.
    Writer(const boost::filesystem::path& outputFolder, WriterProject::EType projectType, WriterStudy::EType studyType);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Settings

    EGkmVersion gkmVersion() const { return gkmVersion_; }
    void gkmVersion(EGkmVersion version) { gkmVersion_ = version; }
    static int gkmMajorVersion(EGkmVersion version);

    EPidNumberingMethod pidNumberingMethod() const { return numberingMethod_; }
    void pidNumberingMethod(EPidNumberingMethod method) { numberingMethod_ = method; }

    /// Whether `writeModel` records which host entity each number stands for.
    bool writeMappingData() const { return writeMappingData_; }
    void writeMappingData(bool wanted) { writeMappingData_ = wanted; }

    EMappingDataLocation mappingDataLocation() const { return mappingDataLocation_; }
    void mappingDataLocation(EMappingDataLocation location) { mappingDataLocation_ = location; }

    /// A note for the caller that the export is meant for an outside solver. It changes nothing here.
    bool writeForAnsys() const { return writeForAnsys_; }
    void writeForAnsys(bool wanted) { writeForAnsys_ = wanted; }

    // The output folder

    const boost::filesystem::path& jobFolder() const { return folder_; }

    /// With its missing parents. True also when it exists already.
    bool createOutputDirecory();

    /// Removes the folder itself, with all that is in it. True also when there is none.
    bool cleanOutputDirecory();

    // The export

    /// Copies, numbers and moves into assembly space every solid and shell body of every occurrence below the
    /// component; its own bodies are left to `addBody`. With `ignoreOverrides`, nothing is suppressed or replaced. A
    /// failure such as a lack of memory is logged, and keeps the bodies added before it.
    void addModel(const Pl::StrongRef<Pl::Comp::Component>& component, bool ignoreOverrides);

    /// The same for the bodies that the paths lie on. Each path is changed to mean its whole leaf.
    void addBody(const Pl::StrongRef<Pl::Comp::Component>& component, std::vector<Pl::ObjectPath>& paths);

    /// Gives every added body a geometry in the project, with an empty kernel file that `save` fills. A geometry that
    /// a loaded project has for the body is kept, and so is the body in its kernel file, with the new copy's numbers,
    /// while that is the same geometry as the new copy. False when a kernel file cannot be created or the mapping data
    /// cannot be stored, as in a mapping file where there is no output folder.
    bool writeModel();

    /// Writes the kernel files, drops the geometries whose file is gone, and saves "project.json". A kernel file that
    /// cannot be written keeps its old contents, and a geometry whose file `writeModel` could not create is dropped;
    /// the project is still saved, but the result is false. A failure of any other kind, such as a lack of memory, is
    /// logged, and the result is false.
    bool save();

    /// Not valid unless the path lies on an exported body whose geometry is in the project.
    LookupVandoralBodyData lookupVandoralBody(const Pl::ObjectPath& path) const;

    /// Each gives the entity the next number of the numbering method, and returns it.
    int indexBody(BODY* body);
    int indexFace(FACE* face) { return index(face, counters_.face); }
    int indexEdge(EDGE* edge) { return index(edge, counters_.edge); }
    int indexVertex(VERTEX* vertex) { return index(vertex, counters_.vertex); }

    // What the export has made

    WriterProject& project() { return project_; }
    WriterStudy& study() { return study_; }

    /// Goes on with another study of the same project.
    void study(WriterStudy&& builder) { study_ = std::move(builder); }

    /// In export order, each with the kernel copy at the same index.
    const std::vector<BodyInfo>& bodiesInfo() const { return bodiesInfo_; }
    const std::vector<OwnedBody>& gkmBodies() const { return gkmBodies_; }

    const ExportedBodies& vandoralBodies() const { return exportedBodies_; }

    /// By geometry id: the body that goes into the geometry's kernel file.
    const std::map<std::string, BODY*>& gktsForWriting() const { return bodiesToWrite_; }

private:
    enum class EGenerateGKMBodyNameSource : std::int32_t { InternalName = 0, OccurrenceName = 1 };

    struct Counters {
        int shared = 5000;
        int body = 0;
        int face = 0;
        int edge = 0;
        int vertex = 0;
    };

    /// The path text of `name` in the output folder, or of the folder itself.
    std::string outputPath(const std::string& name = {}) const;

    /// Answered once for each folder during `writeModel` and `save`, which ask it of every body and forget the answers
    /// as they begin.
    bool isInOutputFolder(const std::string& path) const;

    static void assignPid(ENTITY* entity, int number);
    int index(ENTITY* entity, int& counterOfKind);
    static EGenerateGKMBodyNameSource nameSourceFor(std::size_t bodiesInComponent);
    bool generateGKMBody(const Pl::StrongRef<Pl::BREP::Body>& body, EGenerateGKMBodyNameSource nameSource,
                         const Pl::ObjectPath& path, const Pl::Comp::ComponentTraversalContext& context,
                         std::uint32_t bodyIndex);

    /// False when the body's kernel file cannot be created.
    bool describeBody(const BodyInfo& info, BODY* copy);
    bool registerKernelFile(const std::string& path, BODY* copy, VandoralDataModel::Geometry& geometry);
    bool hasEarlierExport(const std::string& id, const std::string& source, const std::string& path) const;
    BODY* reloadKernelFile(const std::string& path, BODY& copy);
    /// Null when the kernel cannot approximate the body.
    static OwnedBody approximationOf(const BODY& body);
    /// The file that the body of an earlier export is read back from.
    std::string earlierKernelFile(const std::string& source, const std::string& workingCopy) const;
    std::optional<std::size_t> geometryIndexOf(const std::string& id) const;
    bool storeMappingData();
    void dropMappingDataElsewhere(bool toFile, bool toAnnotation);

    /// Within the handler of `addModel` or `addBody`: logs why the bodies after those added could not be added.
    static void logAddingFailure();

    /// `writeModel` and `save`, which may throw.
    bool describeModel();
    bool saveAll();

    /// False when one of them is a geometry whose file `writeModel` could not create.
    bool dropGeometriesWithoutFile();
    bool saveKernelFile(VandoralDataModel::Geometry& geometry, BODY& body);
    bool isWrittenAlready(BODY& body, const std::string& path) const;
    /// The kernel writes at `partial`, which then takes the name `path`.
    bool writeKernelFile(const std::string& path, const std::string& partial, BODY& body, const std::string& shownPath);

    boost::filesystem::path folder_;
    EGkmVersion gkmVersion_ = EGkmVersion::Default;
    EPidNumberingMethod numberingMethod_ = EPidNumberingMethod::Shared;
    bool writeMappingData_ = false;
    EMappingDataLocation mappingDataLocation_ = EMappingDataLocation::Annotation;
    bool writeForAnsys_ = false;
    Counters counters_;

    std::vector<BodyInfo> bodiesInfo_;
    std::vector<OwnedBody> gkmBodies_;
    std::vector<OwnedBody> reloadedBodies_;
    /// The file that a reloaded body was read from, as it was then, and the marks that the body had.
    struct ReadFile {
        std::string path;
        std::optional<VandoralDataModel::FileStamp> stamp;
        KernelMarks marks;
    };
    std::map<const BODY*, ReadFile> reloadsAsRead_;
    ExportedBodies exportedBodies_;
    std::map<const Body*, std::string> geometryIds_;
    std::map<std::string, BODY*> bodiesToWrite_;
    std::map<std::string, std::string> kernelFiles_;  // By geometry id: its file in the output folder.
    /// By name: files that `save` puts into the output folder together with the project, whose earlier one they
    /// describe no more.
    std::map<std::string, std::string> filesWithProject_;
    std::set<std::string> filesGoneWithProject_;  // By name: files that `save` removes together with the project's.
    /// By path: kernel files written in the place of a writer's own file that could not be written. Each goes in the
    /// commit of the save that makes the project's copy of it.
    std::set<std::string> spareKernelFiles_;
    std::set<std::string> unmadeKernelFiles_;  // By geometry id: those that `writeModel` could not create.
    mutable SequenceIndex geometryIndex_;
    mutable std::map<std::string, bool> isOutputFolder_;  // By folder text.

    WriterProject project_;
    WriterStudy study_;
};

}  // namespace Ap::Vdm
