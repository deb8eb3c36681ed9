#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace VandoralDataModel {

/// One element of the "data" of "project.json", as views of that file's text.
struct DocumentOutline {
    std::string_view text;
    std::string_view id;
    std::string_view type;
};

/// Finds the documents in the text of "project.json" without building any value, so that they can be parsed one by one.
/// It answers only for text that JsonCpp is sure to accept and that holds no surprise, such as this library writes. For
/// anything else, malformed or merely unusual, it gives nothing and leaves the verdict to JsonCpp.
std::optional<std::vector<DocumentOutline>> outlineProject(std::string_view text);

}  // namespace VandoralDataModel
