/*
 * Keeps a library of materials that are made up on demand from their names, and answers queries
 * about their assets. `material` builds a physical asset and a visual one on first use, and their
 * ids are derived from the name. The queries and the JSON export read those assets through
 * `orBlank`, so they need no null checks of their own. `TranslateMaterial` wraps foreign JSON in
 * the same kind of appearance that the library gives its own materials.
 */
#include <host/Materials/MaterialLibrary.h>

#include <host/Base/JSONNode.h>
#include <host/Base/Text.h>
#include <host/Base/Uuid.h>

#include <memory>
#include <utility>

namespace Pl {
namespace {

// The blank asset is static because callers keep references into what this returns.
const AssetInstance& orBlank(const AssetInstance* asset) {
    static const AssetInstance blank;
    return asset != nullptr ? *asset : blank;
}

std::wstring guidOf(const std::wstring& seed) { return fromUuid(UuidGenerator::generateSeededUuid(seed)); }

JSONNode opaqueAppearance(const std::string& tag) {
    JSONNode appearance;
    appearance["definition"] = "GlimraOpaque";
    appearance["tag"] = tag;
    return appearance;
}

std::shared_ptr<AssetInstance> makeAsset(const std::wstring& library, const std::wstring& name) {
    auto asset = std::make_shared<AssetInstance>();
    asset->libraryId = guidOf(library);
    asset->materialId = library + L'-' + name;
    // Seeded with `materialId`, which must be set first. For "Steel" in "Material" the seed is
    // "Material-Steel", so its version differs from that of "Appearance-Steel".
    asset->versionGuid = guidOf(asset->materialId);
    asset->displayNames[L"eng"] = name;
    return asset;
}

PhysicalMaterial makeMaterial(const std::wstring& name) {
    const auto asset = makeAsset(L"Material", name);
    const auto visual = makeAsset(L"Appearance", name);
    visual->schemaIdentifier = L"GlimraOpaqueSchema";
    // The tag is the visual asset's own id, the same text that `ToJSON::ObserveInstance` returns
    // for it.
    visual->json = opaqueAppearance(ToHString(visual->materialId)).stringify(true);
    return {name, asset->libraryId, asset->materialId, asset, visual};
}

}  // namespace

CorvelManager& CorvelManager::get() {
    static CorvelManager manager;
    return manager;
}

const PhysicalMaterial& CorvelManager::material(const std::wstring& name) {
    // Looks up and inserts in one step. A map's entries stay where they are when others are added,
    // so references handed out earlier remain valid.
    const auto [entry, isNew] = materials_.try_emplace(name);
    if (isNew) entry->second = makeMaterial(name);
    return entry->second;
}

void CorvelManager::GetVersionGUID(const AssetInstance* asset, std::wstring& guid) const {
    guid = orBlank(asset).versionGuid;
}

void CorvelManager::GetUIName(const AssetInstance* asset, std::wstring& name, const std::wstring& language) const {
    const auto& names = orBlank(asset).displayNames;
    const auto found = names.find(language);
    name = found != names.end() ? found->second : std::wstring();
}

std::wstring CorvelManager::AssetInstanceMaterialID(const AssetInstance* asset) const {
    return orBlank(asset).materialId;
}

std::wstring CorvelManager::AssetInstanceLibraryID(const AssetInstance* asset) const {
    return orBlank(asset).libraryId;
}

bool CorvelManager::GetAssetSchemaIdentifier(const AssetInstance* asset, std::wstring& identifier) const {
    const auto& known = orBlank(asset).schemaIdentifier;
    identifier = known.value_or(std::wstring());
    return known.has_value();
}

std::string ToJSON::ObserveInstance(const AssetInstance* asset) {
    asset_ = asset;
    return ToHString(orBlank(asset).materialId);
}

void ToJSON::Generate(std::string& text, std::vector<FileReference>& files) const {
    text = orBlank(asset_).json;
    files.clear();
    for (const std::wstring& path : orBlank(asset_).textureFiles) files.push_back({path});
}

bool Scene::IObjectManager::TranslateMaterial(std::string& assetJson, const std::string& materialId) {
    // Parsing copies what is needed out of `assetJson`, which is overwritten at the end, on
    // success.
    JSONNode source(assetJson);
    if (!source.isValid()) return false;
    JSONNode translated = opaqueAppearance(materialId);
    translated["source"] = std::move(source);
    assetJson = translated.stringify(true);
    return true;
}

}  // namespace Pl
