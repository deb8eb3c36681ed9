#pragma once

// What the kernel's entities really are. This header is private to the kernel and is not installed.

#include <host/Kernel/GKMInterface.h>

#include <Standard_Failure.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Pl::GKMInterface {

class Model;

/// What callers have attached to an entity.
struct Marks {
    std::optional<int> pid;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool noMerge = false;
};

struct Record {
    Model* model = nullptr;
    TopoDS_Shape shape;
    Marks marks;
};

template <class Kind>
class Recorded : public Kind {
public:
    Record& record() final { return record_; }
    const Record& record() const final { return record_; }

private:
    Record record_;
};

/// The entities of one kind in a body, in the order of the shapes that they stand for.
template <class Kind>
class EntityList {
public:
    std::size_t size() const { return entities_.size(); }
    Kind& operator[](std::size_t index) { return entities_[index]; }
    const Kind& operator[](std::size_t index) const { return entities_[index]; }

    /// Null when the shape is none of them.
    Kind* find(const TopoDS_Shape& shape) {
        // Entities that share a topology differ in their locations.
        for (auto it = std::lower_bound(byTopology_.begin(), byTopology_.end(), shape, precedes);
             it != byTopology_.end() && (*it)->record().shape.IsPartner(shape); ++it) {
            if ((*it)->record().shape.IsSame(shape)) return *it;
        }
        return nullptr;
    }

    /// The position of one of them in the list.
    std::size_t indexOf(const Kind& entity) const {
        return static_cast<std::size_t>(static_cast<const Recorded<Kind>*>(&entity) - entities_.data());
    }

    bool fits(const TopTools_IndexedMapOfShape& shapes) const { return std::cmp_equal(shapes.Extent(), size()); }

    /// The first call creates the entities; later ones must fit.
    void bind(Model& model, const TopTools_IndexedMapOfShape& shapes) {
        if (entities_.empty()) entities_ = std::vector<Recorded<Kind>>(shapes.Extent());
        byTopology_.resize(size());
        int position = 0;
        for (Recorded<Kind>& entity : entities_) {
            byTopology_[position] = &entity;
            entity.record().model = &model;
            entity.record().shape = shapes(++position);
        }
        std::sort(byTopology_.begin(), byTopology_.end(),
                  [](const auto* a, const auto* b) { return precedes(a, b->record().shape); });
    }

private:
    static bool precedes(const Recorded<Kind>* entity, const TopoDS_Shape& shape) {
        return std::less<>()(entity->record().shape.TShape().get(), shape.TShape().get());
    }

    std::vector<Recorded<Kind>> entities_;
    std::vector<Recorded<Kind>*> byTopology_;  // Open CASCADE's own maps would take a third of a small body's memory.
};

/// A body: an Open CASCADE shape and one entity for each of its parts.
class Model final : public Recorded<BODY> {
public:
    explicit Model(const TopoDS_Shape& shape);

    const TopoDS_Shape& shape() const { return record().shape; }

    /// Swaps in another shape of the same structure. False, with nothing changed, when the structure differs.
    bool reshape(const TopoDS_Shape& shape);

    /// In the order of the body's edges.
    const std::vector<EDGE*>& edgesAt(const VERTEX& vertex);

    EntityList<LUMP> lumps;
    EntityList<FACE> faces;
    EntityList<EDGE> edges;
    EntityList<VERTEX> vertices;

private:
    struct Parts;
    void bind(const TopoDS_Shape& shape, const Parts& parts);

    std::unordered_map<const VERTEX*, std::vector<EDGE*>> edgesByVertex_;
};

inline Model& modelOf(const ENTITY& entity) { return *entity.record().model; }

inline gp_Pnt toKernel(const VxGePoint3d& point) { return {point.x, point.y, point.z}; }

/// The shape in a kernel file or a plain BRep file; null, or an exception, when there is none.
TopoDS_Shape readShapeOfFile(const std::wstring& path);

/// The result of `operation`, or false when it throws.
template <class Operation>
bool attempt(Operation operation) {
    try {
        return operation();
    } catch (const Standard_Failure&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace Pl::GKMInterface
