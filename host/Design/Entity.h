#pragma once

#include <host/Base/Object.h>

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Pl {

class Asset;
class Segment;

/// An object that is stored in a segment, where its id finds it again. Made by Segment::create.
class Entity : public Object {
public:
    explicit Entity(Segment& segment, std::wstring name = {});

    /// Unique in the asset. It depends only on what was created before, so it is the same on every run.
    std::uint64_t id() const { return id_; }
    const std::wstring& name() const { return name_; }
    Segment* segment() const { return segment_; }

    /// Null when the segment belongs to no asset.
    Asset* asset() const;

private:
    Segment* segment_;
    std::uint64_t id_;
    std::wstring name_;
};

/// Owns entities. Every component has a segment of its own, for itself, its bodies and its instances.
class Segment {
public:
    explicit Segment(Asset* asset = nullptr) : asset_(asset) {}
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    Asset* asset() const { return asset_; }

    /// Null when this segment has no entity with that id.
    Entity* entity(std::uint64_t id) const;

    template <class T, class... Arguments>
    T& create(Arguments&&... arguments) {
        auto entity = std::make_unique<T>(*this, std::forward<Arguments>(arguments)...);
        T& result = *entity;
        entities_.emplace(result.id(), std::move(entity));
        return result;
    }

private:
    friend class Entity;
    std::uint64_t newId();

    Asset* asset_;
    std::uint64_t lastId_ = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<Entity>> entities_;
};

/// One document of the host. It owns its segments, and is itself owned by shared pointers.
class Asset : public std::enable_shared_from_this<Asset> {
public:
    explicit Asset(const boost::uuids::uuid& guid) : guid_(guid) {}

    const boost::uuids::uuid& guid() const { return guid_; }

    /// The way into the asset's contents; for a design, a Comp::ComponentAssetAdapter.
    Object* adapter() const { return adapter_.get(); }
    void adapter(std::unique_ptr<Object> adapter) { adapter_ = std::move(adapter); }

    Segment& addSegment() { return *segments_.emplace_back(std::make_unique<Segment>(this)); }

private:
    friend class Segment;

    boost::uuids::uuid guid_;
    std::uint64_t lastId_ = 0;
    std::vector<std::unique_ptr<Segment>> segments_;
    std::unique_ptr<Object> adapter_;
};

/// Null for a null entity.
template <class T>
StrongRef<T> strongRef(T* entity) {
    Asset* asset = entity != nullptr ? entity->asset() : nullptr;
    return StrongRef<T>(asset != nullptr ? asset->shared_from_this() : nullptr, entity);
}

}  // namespace Pl
