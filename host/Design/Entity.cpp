/*
 * Hands out entity ids and finds a segment's entities by them.
 */
#include <host/Design/Entity.h>

namespace Pl {

Entity::Entity(Segment& segment, std::wstring name)
    : segment_(&segment), id_(segment.newId()), name_(std::move(name)) {}

Asset* Entity::asset() const { return segment_->asset(); }

Entity* Segment::entity(std::uint64_t id) const {
    const auto found = entities_.find(id);
    return found != entities_.end() ? found->second.get() : nullptr;
}

// Segments of one asset share its counter; a segment without an asset counts for itself. The first
// id is 1.
std::uint64_t Segment::newId() { return asset_ != nullptr ? ++asset_->lastId_ : ++lastId_; }

}  // namespace Pl
