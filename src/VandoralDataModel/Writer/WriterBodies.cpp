// The first stage of an export: copying and numbering the host's bodies.

#include <DataModel/Core/CaughtFailure.h>
#include <VandoralDataModel/Utility/BodyPathUtils.h>
#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Writer/KernelMarks.h>
#include <VandoralDataModel/Writer/Writer.h>
#include <host/Base/Text.h>

#include <boost/format.hpp>

#include <algorithm>
#include <unordered_map>

namespace Ap::Vdm {
namespace {

namespace Kernel = Pl::GKMInterface;
using HostBody = Pl::BREP::Body;
using Pl::Comp::Component;
using Pl::Comp::ComponentTraversalContext;
using Pl::Comp::OccurrencePath;

// Divides a shell's thickness to give metres: 0.2 cm becomes 0.002 m.
constexpr double kCentimetresPerMetre = 100.0;

// The shape shared by the kernel functions that fill a vector with a body's faces, edges, vertices
// or lumps. It lets `listed` and `EntityNumbering::number` serve every kind with one piece of
// code.
template <class Kind>
using Lister = bool (*)(BODY*, std::vector<Kind*>&);

// Turns the kernel's out-parameter into a return value, so that a list can be used within an
// expression. The bool that the kernel returns is not passed on.
template <class Kind>
std::vector<Kind*> listed(Lister<Kind> list, BODY* body) {
    std::vector<Kind*> entities;
    list(body, entities);
    return entities;
}

// The path that the occurrence gives is extended at its front by the asset's root component
// instance. When the asset has no component adapter, the path stays as the occurrence gave it.
Pl::ObjectPath pathOfOccurrence(Component& top, const OccurrencePath& occurrence) {
    Pl::ObjectPath path;
    occurrence.objectPath(path);
    const Pl::Asset* asset = top.asset();
    const auto* adapter =
        Pl::queryInterface<Pl::Comp::ComponentAssetAdapter>(asset != nullptr ? asset->adapter() : nullptr);
    if (adapter != nullptr) path.push_front(adapter->rootComponentInstance());
    return path;
}

/// The bodies of one occurrence, listed once however many of them are asked about.
class BodyPositions {
public:
    // Lists the bodies twice: without a context for the count, and with it for the positions.
    // Neither argument is kept, so `addBody` may pass a context that lives for one turn of its
    // loop.
    BodyPositions(const Component& owner, const ComponentTraversalContext& context)
        : ownCount_(owner.bodies()->bodies(nullptr).size()) {
        // The map's size before each insertion is the position, so three bodies get 0, 1 and 2.
        for (const auto& body : owner.bodies()->bodies(&context)) positions_.emplace(body.get(), positions_.size());
    }

    /// Without suppressions and overrides.
    std::size_t ownCount() const { return ownCount_; }

    /// One past the last for a body that the occurrence does not list.
    std::size_t of(const HostBody* body) const {
        const auto found = positions_.find(body);
        return found != positions_.end() ? found->second : positions_.size();
    }

private:
    std::size_t ownCount_;
    std::unordered_map<const HostBody*, std::size_t> positions_;
};

// Called for a body that is neither solid nor a `ShellBody`. It gathers what the kernel knows of
// the body into one log line, and the body is then left out of the export.
void logNotAShell(const HostBody& body) {
    const std::vector<FACE*> faces = listed(Kernel::getFacesFromBody, body.gkmBody());
    boost::format text(
        "*SIM* non-solid body wasn't a shell body. BodyType=%1% , numFaces=%2% , numEdges=%3%, entityID=%4%, "
        "isClosed=%5%, has2SidedFaces=%6%");
    logError((text % static_cast<int>(body.getBodyType()) % faces.size() % Kernel::countEdgesInBody(body.gkmBody()) %
              body.id() % Kernel::isClosedBody(body.gkmBody()) %
              std::any_of(faces.begin(), faces.end(), Kernel::isFaceDoubleSided))
                 .str());
}

/// Numbers the entities of a body's copy, and finds the host path of the entity that each was copied from.
class EntityNumbering {
public:
    // Keeps references to the writer, the source and the path, so all three must outlive this
    // object. It is meant as a local of `generateGKMBody`.
    EntityNumbering(Writer& writer, const HostBody& source, BODY* copy, const Pl::ObjectPath& path)
        : writer_(writer), source_(source), copy_(copy), path_(path) {}

    // The kernel lists the entities of a body and of its copy in the same order.
    template <class Kind>
    BodyInfo::EntityMap number(Lister<Kind> list, int (Writer::*index)(Kind*)) const {
        // The host knows ids only for its own entities, while the numbers belong on the copies.
        // Both lists are therefore walked side by side: the path comes from the original at an
        // index, the number goes to the copy at the same index.
        const std::vector<Kind*> originals = listed(list, source_.gkmBody());
        const std::vector<Kind*> copies = listed(list, copy_);
        BodyInfo::EntityMap numbered;
        for (std::size_t i = 0; i < originals.size(); ++i) {
            Pl::ObjectPath path = pathOf(originals[i]);
            // An entity without a path is skipped before `index` is called, so it uses up no
            // number. `at` throws if the copy has fewer entities than the original, which ends the
            // adding through the handler of `addModel` or `addBody`.
            if (!path.empty()) numbered.try_emplace((writer_.*index)(copies.at(i)), std::move(path));
        }
        return numbered;
    }

private:
    // Extends the body's path by the kind of entity and the host's id for it. The entity must be
    // one of the source body, not of the copy.
    Pl::ObjectPath through(unsigned int clientType, ENTITY* entity) const {
        return path_.qualified(clientType, source_.idOfEntity(Kernel::SafeEntityPtr(entity)));
    }

    Pl::ObjectPath pathOf(FACE* face) const { return through(Pl::ClientType::Face, face); }
    Pl::ObjectPath pathOf(EDGE* edge) const { return through(Pl::ClientType::Edge, edge); }

    // The host names a vertex through one of its edges, so one without edges has no path.
    Pl::ObjectPath pathOf(VERTEX* vertex) const {
        std::vector<EDGE*> edges;
        Kernel::getEdgesFromVertex(vertex, edges);
        // An edge that starts at the vertex is preferred. If none does, each listed edge must end
        // there, so the first one serves as well as another. A closed edge, which starts and ends
        // at the same vertex, is named by its start.
        for (EDGE* edge : edges) {
            if (Kernel::getEdgeStartVertex(edge) == vertex) return through(Pl::ClientType::StartVertex, edge);
        }
        return edges.empty() ? Pl::ObjectPath() : through(Pl::ClientType::EndVertex, edges.front());
    }

    Writer& writer_;
    const HostBody& source_;
    BODY* copy_;
    const Pl::ObjectPath& path_;
};

BodyInfo::EBodyType bodyTypeOf(const ShellBody& shell) {
    switch (shell.kind()) {
        case ShellBody::Kind::Thin: return BodyInfo::EBodyType::ThinShell;
        case ShellBody::Kind::Offset: return BodyInfo::EBodyType::OffsetShell;
        case ShellBody::Kind::NativeSurface: return BodyInfo::EBodyType::NativeSurface;
        default: return BodyInfo::EBodyType::Unknown;
    }
}

// The faces were numbered from the shell's own kernel body, so its thickness applies to every one of them.
void describeShell(const ShellBody& shell, const BodyInfo::EntityMap& faces, BodyInfoBuilder& info) {
    // The same value in metres is stored twice: as the thickness of the shell and in a single
    // definition that lists the face numbers.
    const double thickness = shell.shellThickness() / kCentimetresPerMetre;
    std::set<int> numbers;
    // The keys of the map are the numbers given to the copy's faces, so this must run after the
    // faces are numbered.
    for (const auto& face : faces) numbers.insert(face.first);
    info.withBodyType(bodyTypeOf(shell))
        .withShellThickness(thickness)
        .withOffsetShellDefinitions({{thickness, numbers}});
}

}  // namespace

void Writer::addModel(const Pl::StrongRef<Component>& component, bool ignoreOverrides) try {
    if (!component) return;
    ComponentTraversalContext context(component);
    // Null makes the host list occurrences and bodies without overrides. The context itself is
    // still moved along below, because `generateGKMBody` asks for the physical material with it in
    // either case.
    ComponentTraversalContext* overrides = ignoreOverrides ? nullptr : &context;

    for (const OccurrencePath& occurrence : component->occurrencePaths(overrides)) {
        // An empty path stands for the component itself rather than for an occurrence below it.
        if (occurrence.empty()) continue;
        // Must come before the bodies are listed, since `overrides` points to this same context
        // and the listing depends on where it stands.
        context.gotoOccurrencePath(occurrence);
        const auto bodies = occurrence.component()->bodies()->bodies(overrides);
        const Pl::ObjectPath occurrencePath = pathOfOccurrence(*component, occurrence);

        // Counts from 1 and moves on only when a body was exported: if the second of three bodies
        // is refused, the other two become Body_1 and Body_2. The name source, however, goes by
        // all three listed bodies.
        std::uint32_t bodyIndex = 1;
        for (const Pl::StrongRef<HostBody>& body : bodies) {
            Pl::ObjectPath path;
            if (!BodyPathUtils::makeBodyObjectPath(occurrencePath, body, path, overrides)) continue;
            path.leafClientType(Pl::ClientType::Body);
            if (generateGKMBody(body, nameSourceFor(bodies.size()), path, context, bodyIndex)) ++bodyIndex;
        }
    }
} catch (...) {
    logAddingFailure();
}

void Writer::addBody(const Pl::StrongRef<Component>& component, std::vector<Pl::ObjectPath>& paths) try {
    // Keyed by the chain of component instances, so that several paths into one occurrence share
    // one listing of its bodies.
    std::map<std::vector<Pl::Comp::ComponentInstance*>, BodyPositions> positionsByOccurrence;
    for (Pl::ObjectPath& path : paths) {
        // Done before the leaf is looked up, and it changes the caller's path even when the path
        // is then skipped for lack of a body or an owner.
        path = path.qualified(Pl::ClientType::Body);
        const Pl::StrongRef<HostBody> body = Pl::strongRef(Pl::queryInterface<HostBody>(path.leaf()));
        const OccurrencePath occurrence(path);
        const Component* owner = occurrence.empty() ? component.get() : occurrence.component();
        if (!body || owner == nullptr) continue;

        const ComponentTraversalContext context(occurrence);
        // `try_emplace` builds the positions only for an occurrence not met before. References
        // into a `std::map` stay valid when more entries are added.
        const BodyPositions& positions =
            positionsByOccurrence.try_emplace(occurrence.componentBaseInstances(), *owner, context).first->second;
        // Positions count from 0 and names from 1. In an occurrence that lists three bodies, the
        // first becomes Body_1, and a body that is not listed, as one that is suppressed, gets
        // position 3 and becomes Body_4.
        generateGKMBody(body, nameSourceFor(positions.ownCount()), path, context,
                        static_cast<std::uint32_t>(positions.of(body.get()) + 1));
    }
} catch (...) {
    logAddingFailure();
}

void Writer::logAddingFailure() {
    VandoralDataModel::reportIfPossible([] {
        logError("*VANDORAL* Ap::Vdm::Writer cannot add the model: " + VandoralDataModel::reasonOfCaughtException());
    });
}

// A sole body can go by the name of its occurrence. With two or more, that name would not tell
// them apart, so each goes by its internal name.
Writer::EGenerateGKMBodyNameSource Writer::nameSourceFor(std::size_t bodiesInComponent) {
    return bodiesInComponent == 1 ? EGenerateGKMBodyNameSource::OccurrenceName
                                  : EGenerateGKMBodyNameSource::InternalName;
}

// True means that one copy and one description were added. The tests that refuse a body all come
// before the numbering, so a refused body leaves no gap in the numbers.
bool Writer::generateGKMBody(const Pl::StrongRef<HostBody>& body, EGenerateGKMBodyNameSource nameSource,
                             const Pl::ObjectPath& path, const ComponentTraversalContext& context,
                             std::uint32_t bodyIndex) {
    if (!body || body->gkmBody() == nullptr) return false;
    const bool isSolid = Kernel::isSolidBody(body->gkmBody());
    const ShellBody* shell = isSolid ? nullptr : Pl::queryInterface<ShellBody>(body.get());
    if (!isSolid && shell == nullptr) {
        logNotAShell(*body);
        return false;
    }
    // A body without faces is refused without a log line.
    if (listed(Kernel::getFacesFromBody, body->gkmBody()).empty()) return false;

    BODY* copy = nullptr;
    if (!Kernel::deepCopy(body->gkmBody(), copy)) {
        logError("*SIM* deepCopy failed");
        return false;
    }
    // Owns the copy from here on, so an exception in the steps below does not leak it.
    OwnedBody owned(copy);

    const OccurrencePath occurrence(path);
    // The second body of an occurrence named Arm becomes "Arm|Body_2". The copy carries this name
    // as an attribute whichever name the user sees.
    const std::string internalName = Pl::ToHString(occurrence.name()) + "|Body_" + std::to_string(bodyIndex);
    const bool goesByOccurrence = nameSource == EGenerateGKMBodyNameSource::OccurrenceName;
    Kernel::addGenericNameAttribute(copy, kBodyNameAttribute, internalName);

    BodyInfoBuilder info;
    info.withUserName(goesByOccurrence ? occurrence.name() : Pl::ToIString(internalName))
        .withInternalName(internalName)
        .withObjectPath(path)
        .withSegment(body->segment())
        .withBodyType(BodyInfo::EBodyType::Solid)
        .withPhysicalMaterial(body->physicalMaterial(&context))
        .withNumLumps(static_cast<std::uint32_t>(listed(Kernel::getLumpsFromBody, copy).size()));

    // The body must be numbered before its parts, because `indexBody` restarts their counters
    // under `PerKind`. Under `Shared`, a first box with 6 faces, 12 edges and 8 vertices takes
    // 5000 for the body, 5001 to 5006 for faces, 5007 to 5018 for edges and 5019 to 5026 for
    // vertices.
    indexBody(copy);
    const EntityNumbering numbering(*this, *body, copy, path);
    BodyInfo::EntityMap faces = numbering.number(Kernel::getFacesFromBody, &Writer::indexFace);
    // Reads the face map, so it must come before the map is moved into the description.
    if (shell != nullptr) describeShell(*shell, faces, info);
    info.withFacesMap(std::move(faces));
    info.withEdgesMap(numbering.number(Kernel::getEdgesFromBody, &Writer::indexEdge));
    info.withVerticesMap(numbering.number(Kernel::getVerticesFromBody, &Writer::indexVertex));

    Pl::Status unexamined;
    // Only the copy is moved into assembly space; the host's body stays where it is.
    Kernel::transformBody(copy, occurrence.transform(), unexamined);
    // Both or neither, so that the copies stay at the index of their descriptions.
    gkmBodies_.push_back(std::move(owned));
    try {
        bodiesInfo_.emplace_back(std::move(info));
    } catch (...) {
        gkmBodies_.pop_back();
        throw;
    }
    return true;
}

// A number that the entity already carries is taken off before the new one is set.
void Writer::assignPid(ENTITY* entity, int number) {
    int old = 0;
    if (Kernel::getPidIndex(entity, old)) Kernel::removePid(entity);
    Kernel::setPidIndex(entity, number);
}

// Returns the number just given and leaves the counter at the next one. Under an unknown method
// the entity is left untouched and the result is 0, so a map filled by `number` keeps only its
// first entity.
int Writer::index(ENTITY* entity, int& counterOfKind) {
    if (numberingMethod_ != EPidNumberingMethod::Shared && numberingMethod_ != EPidNumberingMethod::PerKind) return 0;
    int& counter = numberingMethod_ == EPidNumberingMethod::Shared ? counters_.shared : counterOfKind;
    assignPid(entity, counter);
    return counter++;
}

int Writer::indexBody(BODY* body) {
    // The body counter itself runs on: the second body gets 1, while its first face, edge and
    // vertex get 0 again.
    if (numberingMethod_ == EPidNumberingMethod::PerKind) counters_.face = counters_.edge = counters_.vertex = 0;
    return index(body, counters_.body);
}

}  // namespace Ap::Vdm
