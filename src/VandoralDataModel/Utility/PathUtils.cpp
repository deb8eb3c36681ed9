/*
 * Converts object paths to path texts and back, and derives repeatable ids from the texts. Writing
 * drops components and collections, because reading can infer them: the rebuilder follows the
 * remaining ids from segment to segment and puts the containers back in between. Both directions
 * must therefore agree on which entities are left out, on the order of the numbers and on the
 * meaning of the leading flag. A change to the text also changes the ids seeded from it.
 */
#include <VandoralDataModel/Utility/PathUtils.h>

#include <VandoralDataModel/Utility/BodyPathUtils.h>
#include <host/Base/AppLog.h>
#include <host/Base/Text.h>
#include <host/Base/Uuid.h>
#include <host/Design/Component.h>

#include <boost/lexical_cast.hpp>
#include <boost/tokenizer.hpp>

#include <algorithm>
#include <span>

namespace Ap::Vdm::PathUtils {
namespace {

using Pl::queryInterface;
using Pl::BREP::Bodies;
using Pl::Comp::Component;
using Pl::Comp::ComponentInstance;
using Pl::Comp::ComponentInstances;
using HostBody = Pl::BREP::Body;

// Beside its entity ids, a text has one number for the flag and, if qualified, two more.
constexpr std::size_t kFlagNumbers = 1;
constexpr std::size_t kQualifierNumbers = 2;

// For "0-12:40+7+64" this is 3 of the 5 numbers, which leaves the two entity ids 12 and 40.
std::size_t numbersBesideIds(bool qualified) { return kFlagNumbers + (qualified ? kQualifierNumbers : 0); }

template <class Kind>
bool is(Pl::Object* object) {
    return queryInterface<Kind>(object) != nullptr;
}

// A rebuild looks such an entity up in its component's segment, and would not find it in another.
void checkSegment(const Pl::Entity& entity, const Component* component) {
    // An entity met before any component has nothing to be compared with and passes.
    if (component == nullptr || entity.segment() == component->segment()) return;
    Pl::bugAlertInternal(
        "!bGenericEntityCase || pLastSeenComponent == nullptr || pEntity->segment() == pLastSeenComponent->segment()",
        "Ap::Vdm::PathUtils::getPathTextFromObjectPath", __FILE__, __LINE__);
}

/// Follows entity ids down an assembly, putting back the components and collections that a text leaves out.
class PathRebuilder {
public:
    explicit PathRebuilder(Pl::Segment& segment) : segment_(&segment) {}

    /// An overriding body is stored with the topmost component, not with the one whose body it replaces.
    bool follow(std::uint64_t id, bool isOverridingBody) {
        // Without a topmost component there is no segment to search, and the step fails on the
        // null check below.
        if (isOverridingBody) segment_ = topmost_ != nullptr ? topmost_->segment() : nullptr;
        Pl::Entity* entity = segment_ != nullptr ? segment_->entity(id) : nullptr;
        if (entity == nullptr) return false;

        if (const auto* instance = queryInterface<ComponentInstance>(entity)) {
            // The collection has to be on the path before the entity that it holds, so it is
            // pushed first.
            if (!pushCollection(&Component::componentInstances)) return false;
            // The next id belongs to the component that this instance places, so the search moves
            // to that component's segment.
            segment_ = instance->targetComponent()->segment();
            // Set by the first instance whose target is a `TarvixComponent`; deeper instances
            // leave it as it is.
            if (topmost_ == nullptr) topmost_ = queryInterface<TarvixComponent>(instance->targetComponent());
        } else if (is<HostBody>(entity) && !pushCollection(&Component::bodies)) {
            return false;
        }
        path_.push(entity);
        return true;
    }

    const Pl::ObjectPath& path() const { return path_; }

private:
    template <class Collection>
    bool pushCollection(Collection* (Component::*collection)() const) {
        // The first entity gets no collection before it, and a leaf that is already the right
        // collection is not followed by a second one.
        if (path_.empty() || is<Collection>(path_.leaf())) return true;
        // An instance is followed by its component and then by the collection. The ids 12 and 40,
        // an instance and a body in it, thus become instance 12, its component, that component's
        // bodies and body 40.
        if (const auto* instance = queryInterface<ComponentInstance>(path_.leaf())) {
            path_.push(instance->targetComponent());
        }
        const auto* component = queryInterface<Component>(path_.leaf());
        if (component == nullptr) {
            Pl::bugAlertInternal("Entity was not preceded by ComponentInstance/Component",
                                 "Ap::Vdm::PathUtils::getObjectPathFromPathTextIds", __FILE__, __LINE__);
            return false;
        }
        path_.push((component->*collection)());
        return true;
    }

    // Where the next id is looked up; it changes with each instance followed.
    Pl::Segment* segment_;
    const TarvixComponent* topmost_ = nullptr;
    Pl::ObjectPath path_;
};

// Empty when the ids lead nowhere.
Pl::ObjectPath rebuild(Pl::Segment& segment, std::span<const unsigned long long> entityIds, bool isOverriding) {
    PathRebuilder rebuilder(segment);
    for (std::size_t i = 0; i < entityIds.size(); ++i) {
        // Only the last id can name the overriding body; those before it are looked up in the
        // normal way.
        if (!rebuilder.follow(entityIds[i], isOverriding && i + 1 == entityIds.size())) return {};
    }
    Pl::ObjectPath path = rebuilder.path();
    auto* body = queryInterface<HostBody>(path.leaf());
    // Ids that all exist may still not form a real occurrence, so a path that ends in a body or an
    // instance is checked as a whole.
    if ((body != nullptr || is<ComponentInstance>(path.leaf())) && !Pl::Comp::OccurrencePath(path).valid()) return {};
    // So far the overriding body stands directly in a collection. This call rewrites the path to
    // go through the override, and fails when no override applies there.
    if (body != nullptr && isOverriding && !BodyPathUtils::makeBodyObjectPath(path, Pl::strongRef(body), nullptr)) {
        return {};
    }
    return path;
}

}  // namespace

std::string getPathTextFromObjectPath(const Pl::ObjectPath& path) {
    std::string text;
    const Component* lastComponent = nullptr;
    bool isOverriding = false;
    for (Pl::Object* object : path.stack()) {
        auto* entity = queryInterface<Pl::Entity>(object);
        if (entity == nullptr || is<ComponentInstances>(entity) || is<Bodies>(entity)) continue;
        if (const auto* component = queryInterface<Component>(entity)) {
            lastComponent = component;
            continue;
        }
        if (const auto* body = queryInterface<HostBody>(entity)) {
            // The flag describes the last body on the path, as a later body overwrites the value
            // of an earlier one.
            isOverriding = body->isOverriding();
        } else if (!is<ComponentInstance>(entity)) {
            checkSegment(*entity, lastComponent);
        }
        if (!text.empty()) text += ':';
        text += std::to_string(entity->id());
    }
    text += qualifierText(path);
    // The flag is put in front only when there is something to flag, so that a path with nothing
    // to write stays an empty text.
    return text.empty() ? text : (isOverriding ? "1-" : "0-") + text;
}

std::string qualifierText(const Pl::ObjectPath& path) {
    if (path.empty() || !path.isQualified()) return {};
    return '+' + std::to_string(path.leafQualifier()) + '+' + std::to_string(path.leafClientType());
}

std::string getBase64PathTextFromObjectPath(Pl::ObjectPath& path) {
    if (path.empty()) return {};
    // The type is filled in before writing, so a qualified path without one gives the same text as
    // the path of a body.
    if (path.leafClientType() == Pl::ClientType::None) path.leafClientType(Pl::ClientType::Body);
    return Pl::Base64::toBase64(getPathTextFromObjectPath(path));
}

bool parsePathText(const std::string& text, std::vector<unsigned long long>& ids, bool& qualified) {
    for (const std::string& piece : boost::tokenizer(text, boost::char_separator<char>("-:+"))) {
        // Numbers are added after whatever `ids` already holds, and the count below includes it,
        // so callers pass an empty vector. A number too large for the type throws as well.
        ids.push_back(boost::lexical_cast<unsigned long long>(piece));
    }
    qualified = text.find('+') != std::string::npos;
    // At least one entity id must remain: "0-12" passes with 2 numbers against 1, while "0-+7+64"
    // fails with 3 against 3.
    return ids.size() > numbersBesideIds(qualified);
}

bool getObjectPathFromPathTextIds(Pl::Segment* segment, const std::vector<unsigned long long>& ids, bool qualified,
                                  Pl::ObjectPath& path) {
    path.clear();
    // The size test comes before `front()` and before the subtraction below, which would wrap
    // around for too few numbers. A flag other than 0 or 1 is refused.
    if (segment == nullptr || ids.size() <= numbersBesideIds(qualified) || ids.front() > 1) return false;

    const auto entityIds = std::span(ids).subspan(kFlagNumbers, ids.size() - numbersBesideIds(qualified));
    path = rebuild(*segment, entityIds, ids.front() == 1);
    if (path.empty()) return false;
    // An instance at the end gets no qualifier, even if the text has one. Otherwise the last two
    // numbers are used, 7 and 64 in "0-12:40+7+64".
    if (qualified && !is<ComponentInstance>(path.leaf())) {
        path.leafQualifier(ids[ids.size() - kQualifierNumbers]);
        path.leafClientType(static_cast<unsigned int>(ids.back()));
    }
    return true;
}

bool getObjectPathFromPathText(Pl::Segment* segment, const std::string& text, Pl::ObjectPath& path) {
    path.clear();
    std::vector<unsigned long long> ids;
    bool qualified = false;
    return segment != nullptr && parsePathText(text, ids, qualified) &&
           getObjectPathFromPathTextIds(segment, ids, qualified, path);
}

boost::uuids::uuid objectPathUuid(const Pl::ObjectPath& path) {
    const auto* body = queryInterface<HostBody>(path.leaf());
    const Pl::Asset* asset = body != nullptr ? body->asset() : nullptr;
    // The asset's id is part of the seed, so equal paths in two designs give different ids.
    // Without a body or an asset a fixed word takes its place.
    const std::wstring prefix = asset != nullptr ? Pl::fromUuid(asset->guid()) : L"null-asset";

    // A copy, since both the trimming and the text function change the path they are given.
    Pl::ObjectPath trimmed = path;
    // Everything before the first working component is dropped, so the id does not depend on it.
    // The search also guarantees that the loop finds an element to stop at.
    if (std::any_of(path.stack().begin(), path.stack().end(), is<WorkingComponent>)) {
        while (!is<WorkingComponent>(trimmed.front())) trimmed.pop_front();
    }
    return Pl::UuidGenerator::generateSeededUuid(prefix + L'/' +
                                                 Pl::ToIString(getBase64PathTextFromObjectPath(trimmed)));
}

boost::uuids::uuid transformNameForGeometry(const boost::uuids::uuid& pathUuid) {
    // The wording, down to its two spaces, is part of the seed: changing it would change every
    // geometry id.
    return Pl::UuidGenerator::generateSeededUuid(L"VDM Geometry UUID from durable name:  " + Pl::fromUuid(pathUuid));
}

}  // namespace Ap::Vdm::PathUtils
