#include <DataModel/Core/VandoralMessages.h>

#include <DataModel/Core/JsonText.h>

namespace VandoralDataModel {
namespace {

const char* severityWord(MessageSeverity severity) {
    switch (severity) {
        case MessageSeverity::Error: return "Error";
        case MessageSeverity::Warning: return "Warning";
        default: return "Info";
    }
}

}  // namespace

MessageSeverity messageSeverity(int code) {
    if (code >= MessageCode::UnknownObject && code <= MessageCode::InconsistentId) return MessageSeverity::Error;
    if (code >= MessageCode::ReadingFutureObject && code <= MessageCode::VdlTextFileNotSaved) {
        return MessageSeverity::Warning;
    }
    return MessageSeverity::Info;
}

const char* messageCodeName(int code) {
    switch (code) {
        case MessageCode::UnknownObject: return "UnknownObject";
        case MessageCode::UnknownPropertyType: return "UnknownPropertyType";
        case MessageCode::EmptyName: return "EmptyName";
        case MessageCode::PrimitiveTypeWithMode: return "PrimitiveTypeWithMode";
        case MessageCode::ReadingJson: return "ReadingJson";
        case MessageCode::JsonSyntax: return "JsonSyntax";
        case MessageCode::PathNotFound: return "PathNotFound";
        case MessageCode::CannotCreateDir: return "CannotCreateDir";
        case MessageCode::HigherVersion:
        case MessageCode::HigherMinorVersion: return "HigherVersion";
        case MessageCode::BadVersionFormat: return "BadVersionFormat";
        case MessageCode::NullObject: return "NullObject";
        case MessageCode::ReadingFile: return "ReadingFile";
        case MessageCode::WritingFile: return "WritingFile";
        case MessageCode::ReadingObject: return "ReadingObject";
        case MessageCode::PathNotDirectory: return "PathNotDirectory";
        case MessageCode::CannotCreateFile: return "CannotCreateFile";
        case MessageCode::PathNotFile: return "PathNotFile";
        case MessageCode::CannotDeleteFile: return "CannotDeleteFile";
        case MessageCode::NameNotFound: return "NameNotFound";
        case MessageCode::NameNotUnique: return "NameNotUnique";
        case MessageCode::CopyingFile: return "CopyingFile";
        case MessageCode::RenamingFile: return "RenamingFile";
        case MessageCode::InvalidId: return "InvalidId";
        case MessageCode::MoreThanOneObjectFound: return "MoreThanOneObjectFound";
        case MessageCode::NotFullyLoaded: return "NotFullyLoaded";
        case MessageCode::JsonValueOutOfRange: return "JsonValueOutOfRange";
        case MessageCode::JsonValueNotConvertibleToReal: return "JsonValueNotConvertibleToReal";
        case MessageCode::WritingJson: return "WritingJson";
        case MessageCode::ObjectNotFound: return "ObjectNotFound";
        case MessageCode::EmptyPath: return "EmptyPath";
        case MessageCode::EmptyVector: return "EmptyVector";
        case MessageCode::InvalidType: return "InvalidType";
        case MessageCode::UndefinedId: return "UndefinedId";
        case MessageCode::InconsistentId: return "InconsistentId";
        case MessageCode::Ok: return "Ok";
        case MessageCode::OperationSuccessful: return "OperationSuccessful";
        case MessageCode::FutureObjectLoaded: return "FutureObjectLoaded";
        case MessageCode::ReadingFutureObject: return "ReadingFutureObject";
        case MessageCode::ExternalFileNotFound: return "ExternalFileNotFound";
        case MessageCode::VdlTextFileNotSaved: return "VdlTextFileNotSaved";
        default: return "?";
    }
}

int combineCodes(int earlier, int later) {
    return later == MessageCode::Ok || (isError(earlier) && !isError(later)) ? earlier : later;
}

std::string VandoralMessage::toText() const {
    return std::string("VDM_MSG: [") + severityWord(messageSeverity(code)) + "][" + messageCodeName(code) + ":" +
           std::to_string(code) + "]: " + text;
}

int VandoralMessages::add(int code, std::string text, std::string objectId, std::string context) {
    VandoralMessage message{code, std::move(text), std::move(objectId), std::move(context)};
    if (callback) callback(message);
    switch (messageSeverity(message.code)) {
        case MessageSeverity::Error: errors.push_back(std::move(message)); break;
        case MessageSeverity::Warning: warnings.push_back(std::move(message)); break;
        case MessageSeverity::Info: infos.push_back(std::move(message)); break;
    }
    return code;
}

void VandoralMessages::clear() {
    errors.clear();
    warnings.clear();
    infos.clear();
}

std::vector<VandoralMessage> VandoralMessages::select(bool withErrors, bool withWarnings, bool withInfos) const {
    std::vector<VandoralMessage> selected;
    if (withErrors) selected.insert(selected.end(), errors.begin(), errors.end());
    if (withWarnings) selected.insert(selected.end(), warnings.begin(), warnings.end());
    if (withInfos) selected.insert(selected.end(), infos.begin(), infos.end());
    return selected;
}

std::string VandoralMessages::toText(bool withErrors, bool withWarnings, bool withInfos, bool raw,
                                     std::optional<std::string_view> separator) const {
    std::string text;
    for (const VandoralMessage& message : select(withErrors, withWarnings, withInfos)) {
        if (!text.empty()) text += separator.value_or(raw ? "\n" : ", ");
        text += message.toText();
    }
    return raw ? text : escapeJsonString(text);
}

std::string withPathSuffix(std::string_view text, std::string_view path) {
    return std::string(text).append(" for path: ").append(path);
}

}  // namespace VandoralDataModel
