#pragma once

#include <host/Base/ObjectPath.h>

#include <utility>
#include <vector>

namespace Pl::EntityTracking {

class TrackingMatch {
public:
    explicit TrackingMatch(ObjectPath path) : path_(std::move(path)) {}

    const ObjectPath& objectPath() const { return path_; }

private:
    ObjectPath path_;
};

/// What a tracked entity has become, the likeliest first.
class TrackingMatches {
public:
    void add(const ObjectPath& path) { matches_.emplace_back(path); }

    std::size_t matches() const { return matches_.size(); }
    const TrackingMatch& operator[](std::size_t index) const { return matches_[index]; }

private:
    std::vector<TrackingMatch> matches_;
};

/// Something that the user has picked, followed through later edits, which may split it or do away with it. Designs
/// are not edited here, so it is told its matches when it is made.
class TrackedEntity {
public:
    explicit TrackedEntity(const ObjectPath& picked) : TrackedEntity(picked.leafClientType(), {picked}) {}
    TrackedEntity(unsigned int clientType, std::vector<ObjectPath> matches)
        : clientType_(clientType), matches_(std::move(matches)) {}

    /// The kind of thing that was picked.
    unsigned int clientType() const { return clientType_; }

    void match(TrackingMatches& matches) const {
        for (const ObjectPath& path : matches_) matches.add(path);
    }

private:
    unsigned int clientType_;
    std::vector<ObjectPath> matches_;
};

}  // namespace Pl::EntityTracking
