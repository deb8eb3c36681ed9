/*
 * Lets a test write a project folder as raw JSON, run the library's load or save on it, and check
 * the outcome. Link and member text is assembled into JSON values, which are written in either
 * storage form and read back into one map by id, so both forms can be compared alike. Parsing goes
 * through one strict reader that records a test failure on bad text but does not stop the test.
 * The library calls are wrapped as assertion results that carry their messages.
 */
#pragma once

#include <DataModel/DataModel.h>
#include <Support/JsonCpp.h>
#include <Support/ScratchFolder.h>

#include <gmock/gmock.h>
#include <json/reader.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Project folders written by hand, and read back without the library's help.

namespace Support {

namespace Model = VandoralDataModel;

// For tests that must hold in both storage forms.
inline constexpr Model::StorageMode kBothModes[] = {Model::StorageMode::SeparatedFiles, Model::StorageMode::OneFile};

/// Refuses comments, duplicate keys and anything after the value.
inline Json::Value strictJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    // Strict mode also requires an object or array at the root, so a bare string or number fails.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::istringstream stream(text);
    Json::Value value;
    std::string errors;
    // A failed expectation does not end the function, so the caller still gets a value back after
    // bad text.
    EXPECT_TRUE(Json::parseFromStream(builder, stream, &value, &errors)) << errors << text;
    return value;
}

inline std::string linkTo(const std::string& type, const std::string& id) {
    // Nothing is escaped, so quotes or backslashes in the arguments would break the JSON.
    // linkTo("Mesh", "m1") gives {"id": "m1", "type": "Mesh"}.
    return R"({"id": ")" + id + R"(", "type": ")" + type + R"("})";
}

/// One member of a "relationships" object: to a single object, and to a sequence.
inline std::string toOne(const std::string& key, const std::string& link) {
    return '"' + key + R"(": {"data": )" + link + "}";
}
inline std::string toMany(const std::string& key, const std::string& links) { return toOne(key, "[" + links + "]"); }

/// `attributes` and `relationships` are the members of those two objects, as JSON text.
inline Json::Value document(const std::string& type, const std::string& id, const std::string& attributes = "",
                            const std::string& relationships = "") {
    Json::Value result = strictJson(linkTo(type, id));
    result["attributes"] = strictJson("{" + attributes + "}");
    // Without relationships the member is left out altogether, and the separated form then gets no
    // relationships file for this object.
    if (!relationships.empty()) result["relationships"] = strictJson("{" + relationships + "}");
    return result;
}

// The documents are taken by value because the separated form strips their relationships while
// writing.
inline void writeProject(const ScratchFolder& folder, Model::StorageMode mode, std::vector<Json::Value> documents) {
    Json::Value all;
    for (Json::Value& object : documents) {
        if (mode == Model::StorageMode::OneFile) {
            all["data"].append(object);
            continue;
        }
        const std::string id = object["id"].asString();
        // Moves the relationships out of the object and under the same key in a new root. An
        // object that has none returns false here and gets no second file.
        if (Json::Value links; object.removeMember("relationships", &links["relationships"])) {
            folder.write(id + ".relationships.json", links.toStyledString());
        }
        // The single object is still wrapped in a "data" array, so that readProject can loop over
        // either form in the same way.
        folder.write(id + ".json", R"({"data": [)" + object.toStyledString() + "]}");
    }
    if (mode == Model::StorageMode::OneFile) folder.write("project.json", all.toStyledString());
}

/// The documents of a folder in either form, by id and with their relationships. No id may occur twice.
inline std::map<std::string, Json::Value> readProject(const ScratchFolder& folder) {
    std::map<std::string, Json::Value> documents;
    for (const std::string& name : folder.names()) {
        // Compares everything after the first dot: "m1.json" gives "json" and is read, while
        // "m1.relationships.json" gives "relationships.json" and is passed over here, to be merged
        // with its object below.
        if (name.substr(name.find('.') + 1) != "json") continue;
        const Json::Value file = strictJson(folder.read(name));
        for (Json::Value object : file["data"]) {
            const std::string id = object["id"].asString();
            if (const std::string links = id + ".relationships.json"; folder.has(links)) {
                object["relationships"] = strictJson(folder.read(links))["relationships"];
            }
            // On a repeated id, emplace keeps the first document and the test fails with that id.
            EXPECT_TRUE(documents.emplace(id, object).second) << id;
        }
    }
    return documents;
}

inline testing::AssertionResult withMessages(bool succeeded, const Model::VandoralMessages& messages) {
    // The text is shown only when the assertion fails, so it can be attached to successes too.
    return testing::AssertionResult(succeeded) << messages.toText(true, true, true, true);
}

inline testing::AssertionResult saves(Model::VandoralObject& root, const ScratchFolder& folder, Model::StorageMode mode,
                                      const Model::SaveOptions& options = {}) {
    Model::VandoralMessages messages;
    const bool saved = Model::saveProject(root, folder.path(), messages, mode, options);
    // Warnings count as failure as well, even if the save itself returned true.
    return withMessages(saved && messages.errors.empty() && messages.warnings.empty(), messages);
}

inline testing::AssertionResult loads(Model::VandoralObject& root, const ScratchFolder& folder,
                                      const Model::LoadOptions& options = {}) {
    Model::VandoralMessages messages;
    const bool loaded = Model::loadProjectFromPath(root, folder.path(), messages, options);
    return withMessages(loaded && messages.errors.empty() && messages.warnings.empty(), messages);
}

/// The errors of a load that is expected to fail.
inline std::vector<Model::VandoralMessage> loadErrors(Model::VandoralObject&& root, const std::string& path) {
    // The root comes as an rvalue reference, so a test can pass a temporary and look only at the
    // errors.
    Model::VandoralMessages messages;
    EXPECT_FALSE(Model::loadProjectFromPath(root, path, messages));
    return messages.errors;
}

inline auto isMessage(int code, const testing::Matcher<std::string>& text = testing::_) {
    // The text matcher defaults to the wildcard, which checks the code alone.
    return testing::AllOf(testing::Field("code", &Model::VandoralMessage::code, code),
                          testing::Field("text", &Model::VandoralMessage::text, text));
}

template <class T>
T withId(const std::string& id) {
    T object;
    object.setId(id);
    return object;
}

/// Appends a new `T` with that id, and gives the element.
template <class T, class Sequence>
T& append(Sequence& sequence, const std::string& id) {
    // The result of addCopy serves as the index of the new element. A negative one would become a
    // huge size, on which at() throws, and an element of another type makes the cast throw.
    return dynamic_cast<T&>(*sequence.elements.at(static_cast<std::size_t>(sequence.addCopy(withId<T>(id)))));
}

inline std::vector<std::string> idsIn(const Model::ObjectSequence& sequence) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < sequence.size(); ++i) ids.push_back(sequence.objectAt(i).id().text());
    return ids;
}

/// What `compareFolders` finds between two folders, passing over the names `excluded`: nothing where they hold the same
/// project, and else the first ten differences.
inline std::string folderDifferences(const ScratchFolder& folder, const ScratchFolder& other,
                                     const std::vector<std::string>& excluded = {}) {
    constexpr std::size_t kShown = 10;
    Model::FolderComparison comparison;
    comparison.excludedNames = excluded;
    if (Model::compareFolders(comparison, folder.path(), other.path())) return {};
    const std::vector<Model::FileDifference>& found = comparison.result.fileDifferences;
    std::string differences;
    for (std::size_t i = 0; i < std::min(found.size(), kShown); ++i) differences += found[i].text + '\n';
    if (found.size() > kShown) differences += "and " + std::to_string(found.size() - kShown) + " more\n";
    // An empty string has to mean equal folders, so a mismatch without listed files still yields a
    // text. With 13 differences the result is ten lines and "and 3 more".
    return differences.empty() ? "differs" : differences;
}

}  // namespace Support

namespace VandoralDataModel {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// message type.
inline void PrintTo(const VandoralMessage& message, std::ostream* out) { *out << message.toText(); }

}  // namespace VandoralDataModel
