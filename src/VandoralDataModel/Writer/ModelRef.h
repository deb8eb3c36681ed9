#pragma once

#include <VandoralDataModel/Utility/GeometryUtils.h>

#include <optional>

namespace Ap::Vdm {

/// How the host names the body, face, edge or vertex that an object of a study acts on.
class ModelRef {
public:
    explicit ModelRef(const Pl::ObjectPath& path) : path_(path) {}

    /// `location` picks a point on a face by its two surface parameters.
    ModelRef(const Pl::ObjectPath& path, const std::optional<VxGePoint2d>& location)
        : path_(path), location_(location) {}

    const Pl::ObjectPath& objectPath() const { return path_; }
    std::optional<VxGePoint2d> location() const { return location_; }

    /// Of the circle around the location to which a load is limited.
    double radius() const { return radius_; }
    void radius(double value) { radius_ = value; }

    /// False until the host says otherwise. Targets and mesh refinements pass over a reference that is not.
    bool upToDate() const { return upToDate_; }
    void upToDate(bool value) { upToDate_ = value; }

    /// Not owned; may be null.
    Pl::EntityTracking::TrackedEntity* trackedEntity() const { return trackedEntity_; }
    void trackedEntity(Pl::EntityTracking::TrackedEntity* entity) { trackedEntity_ = entity; }

    /// That of the tracked entity, if there is one.
    std::optional<unsigned int> getClientType() const {
        return trackedEntity_ != nullptr ? std::optional(trackedEntity_->clientType()) : std::nullopt;
    }

    /// Empty without a location, or without a tracked entity that matches a face.
    std::optional<GeometryUtils::LocationAndNormal> findLocationAndNormal() const {
        if (!location_) return std::nullopt;
        return GeometryUtils::findLocationAndNormal(trackedEntity_, location_->x, location_->y);
    }

private:
    Pl::ObjectPath path_;
    std::optional<VxGePoint2d> location_;
    double radius_ = 0.0;
    bool upToDate_ = false;
    Pl::EntityTracking::TrackedEntity* trackedEntity_ = nullptr;
};

}  // namespace Ap::Vdm
