#pragma once

#include <DataModel/DataModel.h>
#include <VandoralDataModel/Writer/ClientDataAnnotation.h>
#include <VandoralDataModel/Writer/ObjectHandle.h>
#include <host/Base/JSONNode.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ap::Vdm {

class Writer;

/// Holds the project of a writer, and offers what concerns the project as a whole.
class WriterProject {
public:
    enum class EType : std::int32_t { Simulation = 0, GenerativeDesign = 1 };

    /// Any other value of `type` gives a simulation project.
    WriterProject(Writer& writer, EType type);
    WriterProject(const WriterProject&) = delete;
    WriterProject& operator=(const WriterProject&) = delete;

    Writer& writer() const { return writer_; }
    EType type() const;

    /// The root object, until `clear` replaces it.
    VandoralDataModel::ProjectBase& projectBase() const { return *project_; }

    /// Starts over with an empty project of the same type. Handles into the old one give null from then on, and its
    /// study builders add nothing to the new one.
    void clear();

    const std::string& name() const { return project_->getName(); }
    void name(const std::string& text);
    const std::string& description() const { return project_->getDescription(); }
    void description(const std::string& text);

    /// Reads a project of the same type into this one, from its folder, its "project.json" or an object's document.
    /// The studies that are here already stay, in front of those read. Nothing is logged.
    bool load(const std::string& path);

    /// Appends an annotation, also when there is one of that name. Empty when the node is not valid JSON, or when the
    /// project's annotations were written by a newer version.
    std::shared_ptr<ObjectHandle> makeAnnotation(const std::string& name, const Pl::JSONNode& json);

    /// The same, under the text of the annotation's type UUID.
    std::shared_ptr<ObjectHandle> makeAnnotation(const ClientDataAnnotation& annotation);

    /// Reads the first annotation of that name. When there is none, the output is an empty object.
    bool getAnnotation(const std::string& name, Pl::JSONNode& json) const;
    bool getAnnotation(const std::string& name, ClientDataAnnotation& annotation) const;

    std::optional<std::vector<std::string>> lookupProblemDefinitionStudyIds() const;

    /// Of the problem-definition study at `index`; empty when there is no such study.
    std::optional<std::vector<std::string>> lookupSolverStudyIds(std::uint64_t index) const;

private:
    friend class WriterStudy;

    /// Holds for as long as `element` stays in `sequence`, which is one of the root object's own.
    template <class T>
    ObjectHandle::Lifeline lifelineOf(const VandoralDataModel::VandoralObjectsArray<T>& sequence,
                                      const T& element) const {
        const auto held =
            std::find_if(sequence.begin(), sequence.end(), [&](const auto& any) { return any.get() == &element; });
        // A removed element lives on until the next save, so being alive is not enough.
        return [project = std::weak_ptr(project_), &sequence, watched = std::weak_ptr(*held)] {
            return !project.expired() && std::find(sequence.begin(), sequence.end(), watched.lock()) != sequence.end();
        };
    }

    // The annotations of the project and of its studies differ only in their group, which may be null.
    std::shared_ptr<ObjectHandle> annotate(VandoralDataModel::ApplicationData* group, const std::string& name,
                                           const Pl::JSONNode& json) const;
    static bool readAnnotation(const VandoralDataModel::ApplicationData* group, const std::string& name,
                               Pl::JSONNode& json);

    Writer& writer_;
    std::shared_ptr<VandoralDataModel::ProjectBase> project_;  // Shared with nothing, but watched by lifelines.
};

}  // namespace Ap::Vdm
