#pragma once

#include <DataModel/Serialization/ObjectRecord.h>

#include <functional>
#include <string>
#include <string_view>

// The layout of the documents. Other programs and stored projects know it to the byte, blanks at line ends included.

namespace VandoralDataModel {

/// "project.json" is the opening, the objects with the separator between them, and the closing.
inline constexpr std::string_view kProjectOpening = "\n{\n\t\"data\" :\n\t[\n";
inline constexpr std::string_view kProjectSeparator = ",\n";
inline constexpr std::string_view kProjectClosing = "\n\t]\n}";

/// Is called now and then within a long text, and may take away what there is of it so far.
using Drain = std::function<void()>;

/// Appends an object as "project.json" has it: with its relationships, and followed by the documents that it carries.
void appendProjectObject(std::string& out, const ObjectRecord& record, const Drain& drain);

/// The whole texts of separate documents.
std::string objectDocumentText(const ObjectRecord& record);
std::string carriedDocumentText(const Json::Value& document);
std::string relationshipsDocumentText(const Relationships& relationships);

}  // namespace VandoralDataModel
