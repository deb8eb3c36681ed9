#pragma once

#include <host/Materials/PhysicalMaterial.h>

#include <map>
#include <string>
#include <vector>

namespace Pl {

/// The material library. Every query takes a null asset too, and then gives the empty text.
class CorvelManager {
public:
    static CorvelManager& get();

    /// The library's material of that name, entered on first use with a plain appearance. Its ids follow from the
    /// name, so they are the same on every run.
    const PhysicalMaterial& material(const std::wstring& name);

    void GetVersionGUID(const AssetInstance* asset, std::wstring& guid) const;

    /// Empty when the asset has no name in that language.
    void GetUIName(const AssetInstance* asset, std::wstring& name, const std::wstring& language) const;

    std::wstring AssetInstanceMaterialID(const AssetInstance* asset) const;
    std::wstring AssetInstanceLibraryID(const AssetInstance* asset) const;

    /// False when the asset follows no known schema.
    bool GetAssetSchemaIdentifier(const AssetInstance* asset, std::wstring& identifier) const;

private:
    CorvelManager() = default;

    std::map<std::wstring, PhysicalMaterial> materials_;
};

/// Exports one asset as JSON.
class ToJSON {
public:
    struct FileReference {
        std::wstring path;
    };

    /// Chooses the asset, which must last until `Generate`. Gives the tag that it is exported under.
    std::string ObserveInstance(const AssetInstance* asset);

    /// The asset's JSON text and the files that it needs; both are empty without an asset.
    void Generate(std::string& text, std::vector<FileReference>& files) const;

private:
    const AssetInstance* asset_ = nullptr;
};

namespace Scene::IObjectManager {

/// Rewrites the JSON of an appearance of an older schema for the current renderer: an opaque material tagged
/// `materialId`, with the old document as its "source". False, with the text unchanged, when that is not JSON.
bool TranslateMaterial(std::string& assetJson, const std::string& materialId);

}  // namespace Scene::IObjectManager
}  // namespace Pl
