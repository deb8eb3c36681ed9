#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::platform::assets {

/// An entry of a material library: what a material is, or what it looks like.
struct IAssetInstance {
    std::wstring libraryId{};
    std::wstring materialId{};
    std::wstring versionGuid{};
    /// By three-letter language code.
    std::map<std::wstring, std::wstring> displayNames{};
    std::optional<std::wstring> schemaIdentifier{};
    /// The entry's properties as JSON text.
    std::string json{};
    std::vector<std::wstring> textureFiles{};
};

}  // namespace velmora::platform::assets

namespace Pl {

using AssetInstance = velmora::platform::assets::IAssetInstance;

/// What a body is made of. Copies share the two assets.
class PhysicalMaterial {
public:
    PhysicalMaterial() = default;
    PhysicalMaterial(std::wstring name, std::wstring libraryId, std::wstring materialId,
                     std::shared_ptr<AssetInstance> asset = nullptr, std::shared_ptr<AssetInstance> visual = nullptr)
        : name_(std::move(name)),
          libraryId_(std::move(libraryId)),
          materialId_(std::move(materialId)),
          asset_(std::move(asset)),
          visual_(std::move(visual)) {}

    const std::wstring& name() const { return name_; }
    const std::wstring& libraryID() const { return libraryId_; }
    const std::wstring& corvelMaterialID() const { return materialId_; }

    /// Either may be null.
    AssetInstance* assetInstance() const { return asset_.get(); }
    AssetInstance* visualMaterialInstance() const { return visual_.get(); }

private:
    std::wstring name_;
    std::wstring libraryId_;
    std::wstring materialId_;
    std::shared_ptr<AssetInstance> asset_;
    std::shared_ptr<AssetInstance> visual_;
};

}  // namespace Pl
