// Materials, from the host's library, from its database of plastics, or made for a solver.

#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <VandoralDataModel/Writer/Study/MaterialRecord.h>
#include <VandoralDataModel/Writer/WriterStudy.h>
#include <host/Base/Text.h>
#include <host/Materials/MaterialLibrary.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;
using namespace SolverUnits;

namespace {

// The custom entry of an appearance under which the exported JSON of its asset is stored.
constexpr const char* kAssetEntry = "CorvelAsset";

// The library's appearance of clean water, in the very form in which it exports it.
constexpr const char* kWaterId = "GlimraMaterial-020_physmat_aspects:Glimra-236";
// This id and kWaterId occur again inside kWaterAsset, as its "AssetLibID" and its "tag". The
// three constants have to be changed together, or the appearance would name another asset than the
// one it carries.
constexpr const char* kWaterLibraryId = "C1EEA57C-3F56-45FC-B8CB-A9EC46A9994C";
constexpr const char* kWaterAsset =
    R"({"version":2,"userassets":["0"],"materials":{"0":{)"
    R"("tag":"GlimraMaterial-020_physmat_aspects:Glimra-236","definition":"GlimraTransparent","transparent":false,)"
    R"("keywords":["Other", "Water", "materials", "transparent"],"categories":["Liquid", "Default"],"properties":{)"
    R"("strings":{"AssetLibID":{"values":["C1EEA57C-3F56-45FC-B8CB-A9EC46A9994C"]},)"
    R"("BaseSchema":{"values":["GlimraTransparentSchema"]},"UIName":{"values":["Glimra-236"]},)"
    R"("category":{"values":["Liquid", "Default"]},"description":{"values":["Water - clean"]},)"
    R"("keyword":{"values":["Other", "Water", "materials", "transparent"]},)"
    R"("surface_albedo_urn":{"values":[]},"surface_anisotropy_urn":{"values":[]},"surface_cutout_urn":{"values":[]},)"
    R"("surface_normal_urn":{"values":[]},"surface_rotation_urn":{"values":[]},"surface_roughness_urn":{"values":[]},)"
    R"("swatch":{"values":["Swatch-Hill"]}},)"
    R"("uris":{"thumbnail":{"values":["Mats/GlimraTransparent/Presets/t_Glimra-236.png"]}},)"
    R"("booleans":{"Hidden":{"values":[false]}},)"
    R"("integers":{"interior_model":{"values":[3]},"revision":{"values":[1]},"version":{"values":[1]}},)"
    R"("scalars":{"surface_anisotropy":{"units":"","values":[0]},"surface_rotation":{"units":"","values":[0]},)"
    R"("surface_roughness":{"units":"","values":[0]},"transparent_distance":{"units":"mm","values":[1500]},)"
    R"("transparent_ior":{"units":"","values":[1.333000]}},)"
    R"("colors":{"surface_albedo":{"values":[{"r":1,"g":1,"b":1,"a":1}]},)"
    R"("transparent_color":{"values":[{"r":0.423583,"g":0.767376,"b":0.854306,"a":1}]}},)"
    R"("textures":{"surface_cutout":{},"surface_normal":{}},)"
    R"("choicelists":{"surface_ndf_type":{"values":[1]}},)"
    R"("uuids":{"ExchangeGUID":{"values":[""]},"VersionGUID":{"values":["Glimra-236"]}},)"
    R"("references":{}}}}})";

// Identifies a material for materialsByKey_. The version is part of the key, so two materials with
// equal ids but different version GUIDs are kept apart. Without an asset instance the version
// stays empty, and the two ids alone decide.
std::wstring makeMaterialKey(const Pl::PhysicalMaterial& material) {
    std::wstring version;
    if (material.assetInstance() != nullptr) Pl::CorvelManager::get().GetVersionGUID(material.assetInstance(), version);
    return material.libraryID() + material.corvelMaterialID() + version;
}

// True only if the schema could be read and does not start with "Glimra". A missing asset or an
// unreadable schema counts as not older, so no translation is tried for it.
bool hasOlderSchema(const Pl::AssetInstance* visual) {
    std::wstring schema;
    return visual != nullptr && Pl::CorvelManager::get().GetAssetSchemaIdentifier(visual, schema) &&
           !schema.starts_with(L"Glimra");
}

// The instance has to be observed before Generate is called. The file references that Generate
// collects are dropped; only the JSON is returned.
std::string makeAssetJson(const Pl::AssetInstance* visual, const std::string& materialId) {
    Pl::ToJSON exporter;
    exporter.ObserveInstance(visual);
    std::string json;
    std::vector<Pl::ToJSON::FileReference> files;
    exporter.Generate(json, files);
    // The translation works on the JSON in place, so it comes before the clean-up below, which
    // then covers its result as well.
    if (hasOlderSchema(visual)) Pl::Scene::IObjectManager::TranslateMaterial(json, materialId);
    // Removes tabs and line feeds throughout the text, not just at line ends; spaces stay.
    std::erase_if(json, [](char character) { return character == '\t' || character == '\n'; });
    return json;
}

// The strings are taken by value so that they can be moved into the appearance. With empty JSON
// the custom entry is left out altogether instead of being stored empty.
MaterialAppearance makeAppearance(std::string id, std::string libraryId, std::string assetJson) {
    MaterialAppearance appearance;
    appearance.setCorvelId(std::move(id));
    appearance.setLibraryId(std::move(libraryId));
    if (!assetJson.empty()) appearance.setCustomEntry(kAssetEntry, std::move(assetJson));
    return appearance;
}

// The id is fetched once and used twice, as the id of the appearance and as the one given to the
// translation, so the two agree.
MaterialAppearance appearanceOf(const Pl::AssetInstance* visual) {
    const Pl::CorvelManager& library = Pl::CorvelManager::get();
    const std::string id = Pl::ToHString(library.AssetInstanceMaterialID(visual));
    return makeAppearance(id, Pl::ToHString(library.AssetInstanceLibraryID(visual)), makeAssetJson(visual, id));
}

/// Empty when `edit` has left the material unable to take its parts.
std::optional<Material> makeMaterial(const Pl::PhysicalMaterial& source, const WriterStudy::MaterialEdit& edit) {
    Material material;
    material.setName(Pl::ToHString(source.name()));
    // The caller's edit runs after the name is set and before the rest. It can replace the name,
    // but the asset ids, the English name and the appearance are written later and override what
    // it puts there.
    edit(material);

    auto& physical = material.getPhysical();
    // A physical part that the edit has already created is kept, and only its two ids are
    // overwritten. A default one is put in only where there is none, since the lines below
    // dereference it.
    if (!physical && !physical.set(MaterialPhysical())) return std::nullopt;
    physical->setAssetId(Pl::ToHString(source.corvelMaterialID()));
    physical->setLibraryId(Pl::ToHString(source.libraryID()));

    std::wstring englishName;
    Pl::CorvelManager::get().GetUIName(source.assetInstance(), englishName, L"eng");
    material.setEnglishName(Pl::ToHString(englishName));
    if (!material.getAppearance().set(appearanceOf(source.visualMaterialInstance()))) return std::nullopt;
    return material;
}

// Order and repetitions of the methods are kept. The switch has no default branch, so a value
// outside the listed ones adds nothing.
MaterialManufacturing manufacturingBy(
    const std::vector<StudyManufacturingMethods::EStudyManufacturingMethods>& methods) {
    MaterialManufacturing manufacturing;
    auto& types = manufacturing.getProcessConditionsTypes();
    for (const auto method : methods) {
        switch (method) {
            case StudyManufacturingMethods::Unrestricted: types.append(ProcessConditionsType::Unrestricted); break;
            case StudyManufacturingMethods::Additive: types.append(ProcessConditionsType::Additive); break;
            case StudyManufacturingMethods::Milling: types.append(ProcessConditionsType::Milling); break;
            case StudyManufacturingMethods::Cutting: types.append(ProcessConditionsType::Cutting); break;
            case StudyManufacturingMethods::Frame: types.append(ProcessConditionsType::Frame); break;
            case StudyManufacturingMethods::DieCasting: types.append(ProcessConditionsType::DieCasting); break;
        }
    }
    return manufacturing;
}

}  // namespace

// Ties the body to the material and stores the material in the study's list. It does not touch
// materialsByKey_; remembering the material is left to addMaterial.
WriterStudy::Handle WriterStudy::appendMaterial(const Material& material, const Pl::ObjectPath& body) const {
    assignAttributeToGeometry(ModelRef(body), material);
    return append(materials(), material);
}

// Bodies whose materials have the same key share one stored material. A null handle has two
// meanings here: the material was already known and the body has been assigned to it, or a new one
// could not be made or stored. For a known material the edit is not called.
WriterStudy::Handle WriterStudy::addMaterial(const Pl::PhysicalMaterial& material, const Pl::ObjectPath& body,
                                             MaterialEdit edit) try {
    const std::wstring key = makeMaterialKey(material);
    if (const auto known = materialsByKey_.find(key); known != materialsByKey_.end()) {
        // The remembered copy is assigned, not a newly made one, so the body refers to the
        // material that was stored the first time.
        assignAttributeToGeometry(ModelRef(body), known->second);
        return nullptr;
    }
    const std::optional<Material> made = makeMaterial(material, edit);
    Handle handle = made ? appendMaterial(*made, body) : nullptr;
    // Remembered only after it has been stored. An entry made earlier could lead a later call to
    // assign a body to a material that is not in the list.
    if (handle) materialsByKey_.emplace(key, *made);
    return handle;
} catch (...) {
    return refused(__func__);
}

// Neither looks into materialsByKey_ nor adds to it, so two calls with the same source append two
// materials, each with its own methods.
WriterStudy::Handle WriterStudy::addMaterialWithMethods(
    const Pl::PhysicalMaterial& material,
    const std::vector<StudyManufacturingMethods::EStudyManufacturingMethods>& methods, const Pl::ObjectPath& body,
    MaterialEdit edit) try {
    std::optional<Material> made = makeMaterial(material, edit);
    // Both checks come before anything is stored, so a failure here leaves the study and the body
    // as they were.
    if (!made || !made->getManufacturing().set(manufacturingBy(methods))) return nullptr;
    return appendMaterial(*made, body);
} catch (...) {
    return refused(__func__);
}

// The variation refers to the material by id only. A null handle adds nothing, while a handle
// without an object gives a variation with the undefined id.
WriterStudy::Handle WriterStudy::addMaterialVariation(const Handle& material) try {
    if (!material) return nullptr;
    const VandoralUniqueObject* named = material->object();
    MaterialVariation variation;
    variation.setMaterialId(named != nullptr ? named->id() : VandoralUniqueId::Undefined());
    return append(generativeStudy().getVariationSpecification().getMaterialVariations(), variation);
} catch (...) {
    return refused(__func__);
}

// The material is stored without being assigned to a body or remembered by key, so adding the same
// record twice appends it twice.
WriterStudy::Handle WriterStudy::addGlobalMaterial(const std::string& record) try {
    return append(materials(), getMaterial(record));
} catch (...) {
    return refused(__func__);
}

// Builds a fluid from two numbers, both converted to the solver's units. Density belongs to the
// mechanical behavior and viscosity to the fluid one, so both parts are needed.
WriterStudy::Handle WriterStudy::addHivernMaterial(const std::wstring& name, double density,
                                                   double dynamicViscosity) try {
    MaterialMechanicalBehaviorIsotropic mechanical;
    mechanical.setDensity(converted(density, getSolverUnitForDensity()));
    MaterialFluidBehaviorIsotropic flow;
    flow.setDynamicViscosity(converted(dynamicViscosity, getSolverUnitForViscosity()));
    MaterialFluid fluid;
    fluid.getBehavior().set(flow);

    Material material;
    material.setName(Pl::ToHString(name));
    material.setEnglishName(material.getName());
    material.setDescription("This material is added only for Hivern solver purposes.");
    material.getMechanical().getBehavior().set(mechanical);
    // No thermal figures are passed in, so the behavior is present with its default values.
    material.getThermal().getBehavior().set(MaterialThermalBehaviorIsotropic());
    material.getFluid().set(fluid);
    // The look is that of water whatever the name and numbers are. It comes from the constants
    // above, so the library is not asked.
    material.getAppearance().set(makeAppearance(kWaterId, kWaterLibraryId, kWaterAsset));
    return append(materials(), material);
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
