#pragma once

#include <host/Kernel/GKMInterface.h>

#include <optional>
#include <string>
#include <vector>

namespace Ap::Vdm {

/// The attribute under which the writer names each body that it copies.
inline constexpr const char* kBodyNameAttribute = "ATTRIB_XACIS_NAME";

/// All that the writer and the study builder put on the entities of a body: persistent numbers, names, tags and the
/// marks against merging edges. A body whose marks are as they were when it was read from its kernel file would
/// write that file again, unless its shape has changed since.
class KernelMarks {
public:
    static KernelMarks of(BODY* body);

    bool operator==(const KernelMarks&) const = default;

private:
    struct OfEntity {
        std::optional<int> pid;
        std::vector<std::string> names;
        std::vector<std::string> tags;
        bool noMerge = false;

        bool operator==(const OfEntity&) const = default;
    };

    void add(const ENTITY* entity, bool noMerge = false);

    std::vector<OfEntity> entities_;
};

}  // namespace Ap::Vdm
