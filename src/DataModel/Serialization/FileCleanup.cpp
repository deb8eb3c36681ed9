/*
 * Discards, through the serializer, the files of objects that were removed from a project.
 * `runFileCleanup` walks a removed object with a visitor, which hands over its documents, link
 * files and data files unless the class is to be kept. Objects removed earlier from within it get
 * a run of their own, so the function and the visitor call each other down the tree.
 */
#include <DataModel/Serialization/FileCleanup.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Serialization/ExternalFile.h>
#include <DataModel/Serialization/IVandoralSerializer.h>

namespace VandoralDataModel {
namespace {

class VandoralFileCleanupVisitor final : public VandoralObjectVisitor {
public:
    VandoralFileCleanupVisitor(const ClassList& keptClasses, IVandoralSerializer& serializer, bool withTextDumps)
        : keptClasses_(keptClasses), serializer_(serializer), withTextDumps_(withTextDumps) {}

    void visitObject(VandoralObject& object, const VisitPath& /*path*/) override {
        // These left a container that no save will see again.
        for (const RemovedObject& removed : object.removedObjects()) {
            // Each removal brings its own info, so kept classes and the wish to delete files can
            // differ from those of the object around it.
            runFileCleanup(*removed.element, removed.info, serializer_, withTextDumps_);
        }
    }

    void visitUniqueObject(VandoralUniqueObject& object, const VisitPath& path) override {
        // A kept object keeps its link file as well as its documents.
        if (isKept(object)) return;
        discardDocument(object, DocumentKind::Object);
        discardDocument(object, DocumentKind::Relationships);
        if (object.hasRelationshipFile()) discardLinkFile(object, path);
    }

    void visitBinarySerializer(BinarySerializer& member, const VisitPath& /*path*/) override {
        if (isKept(member)) return;
        serializer_.discardFile(member.dataFilePath());
        // No dump name is derived from an empty path.
        if (withTextDumps_ && !member.dataFilePath().empty()) {
            serializer_.discardFile(textDumpName(member.dataFilePath()));
        }
    }

    void visitExternalFile(ExternalFile& member, const VisitPath& /*path*/) override { discardExternal(member); }

    void visitExternalSerializer(ExternalSerializer& member, const VisitPath& path) override {
        // The member also stays if the object directly above it is of a kept class. The test for
        // an empty path has to come first, as there is no last element then.
        if (path.empty() || !isKept(*path.back())) discardExternal(member);
    }

private:
    bool isKept(const VandoralObject& object) const { return isTypeInList(keptClasses_, object); }

    /// A save as one document leaves separate documents alone: the relationships among them still name these.
    void discardBeside(const VandoralObject& object, const std::string& name) {
        if (!serializer_.isOneFile()) serializer_.discardFile(joinPath(object.folderPath(), name));
    }

    void discardDocument(const VandoralObject& object, DocumentKind kind) {
        discardBeside(object, object.fileName(kind));
    }

    /// That of the removed object itself is its container's business, which knows the owner.
    void discardLinkFile(const VandoralUniqueObject& object, const VisitPath& path) {
        // The search goes from the innermost object outwards: with a unique object A above a plain
        // B, B is passed over and A's id names the link file.
        for (auto above = path.rbegin(); above != path.rend(); ++above) {
            if (const auto* owner = dynamic_cast<const VandoralUniqueObject*>(*above)) {
                return discardBeside(object, LinkFileName{owner->id().text(), object.id().text()}.text());
            }
        }
    }

    void discardExternal(const ExternalBase& member) {
        if (isKept(member)) return;
        discardDocument(member, DocumentKind::Object);
        // Unlike the document, the data file is discarded in a save as one document too.
        serializer_.discardFile(member.dataFilePath());
    }

    const ClassList& keptClasses_;
    IVandoralSerializer& serializer_;
    bool withTextDumps_;
};

}  // namespace

void runFileCleanup(VandoralObject& object, const RemovalInfo& info, IVandoralSerializer& serializer,
                    bool withTextDumps) {
    // Without this wish the walk does not start, so objects removed further down are not reached
    // either, whatever their own info says.
    if (!info.deleteFiles) return;
    VandoralFileCleanupVisitor visitor(info.keptClasses, serializer, withTextDumps);
    walkObject(object, visitor);
}

}  // namespace VandoralDataModel
