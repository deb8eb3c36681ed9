#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VandoralDataModel {

/// The results of operations and the codes of messages. Negative ones are failures.
namespace MessageCode {

inline constexpr int UnknownObject = -10000;
inline constexpr int UnknownPropertyType = -9999;
inline constexpr int EmptyName = -9998;
inline constexpr int PrimitiveTypeWithMode = -9997;
inline constexpr int ReadingJson = -9996;
inline constexpr int JsonSyntax = -9995;
inline constexpr int PathNotFound = -9994;
inline constexpr int CannotCreateDir = -9993;
inline constexpr int HigherVersion = -9992;
inline constexpr int BadVersionFormat = -9991;
inline constexpr int NullObject = -9990;
inline constexpr int ReadingFile = -9989;
inline constexpr int WritingFile = -9988;
inline constexpr int ReadingObject = -9987;
inline constexpr int PathNotDirectory = -9986;
inline constexpr int CannotCreateFile = -9985;
inline constexpr int PathNotFile = -9984;
inline constexpr int CannotDeleteFile = -9983;
inline constexpr int NameNotFound = -9982;
inline constexpr int NameNotUnique = -9981;
inline constexpr int CopyingFile = -9980;
inline constexpr int RenamingFile = -9979;
inline constexpr int InvalidId = -9978;
inline constexpr int MoreThanOneObjectFound = -9977;
inline constexpr int NotFullyLoaded = -9976;
inline constexpr int JsonValueOutOfRange = -9975;
inline constexpr int JsonValueNotConvertibleToReal = -9974;
inline constexpr int WritingJson = -9973;
inline constexpr int ObjectNotFound = -9972;
inline constexpr int EmptyPath = -9971;
inline constexpr int EmptyVector = -9970;
inline constexpr int InvalidType = -9969;
inline constexpr int UndefinedId = -9968;
inline constexpr int InconsistentId = -9967;

inline constexpr int Ok = 0;
inline constexpr int OperationSuccessful = 1;
inline constexpr int HigherMinorVersion = 2;  ///< Printed as "HigherVersion", like the error.
inline constexpr int FutureObjectLoaded = 3;

inline constexpr int ReadingFutureObject = 1000;
inline constexpr int ExternalFileNotFound = 1001;
inline constexpr int VdlTextFileNotSaved = 1002;

}  // namespace MessageCode

enum class MessageSeverity { Info = 0, Warning = 1, Error = 2 };

/// A code that has no name counts as information.
MessageSeverity messageSeverity(int code);

/// "?" for a code that has none.
const char* messageCodeName(int code);

inline bool isError(int code) { return messageSeverity(code) == MessageSeverity::Error; }

/// The result of two steps that both ran: the later code unless it is `Ok`, but nothing milder replaces an error.
int combineCodes(int earlier, int later);

struct VandoralMessage {
    int code = MessageCode::Ok;
    std::string text;
    /// The id of the object that the message is about; while the object is being read, the one that its document
    /// gives. Empty if there is none, or none is known yet.
    std::string objectId;
    std::string context;  ///< Who reported it, mostly a class name.

    /// As in "VDM_MSG: [Error][InvalidId:-9978]: the text".
    std::string toText() const;
};

/// What one load or save has to tell, by severity, each kind in the order of reporting.
struct VandoralMessages {
    std::vector<VandoralMessage> errors;
    std::vector<VandoralMessage> warnings;
    std::vector<VandoralMessage> infos;

    /// Sees each message before it is filed, and may change it, its code included.
    std::function<void(VandoralMessage&)> callback;

    /// Gives back `code`, whatever the callback made of it.
    int add(int code, std::string text, std::string objectId = {}, std::string context = {});

    /// The callback stays.
    void clear();

    /// Errors come first, then warnings, then information.
    std::vector<VandoralMessage> select(bool withErrors, bool withWarnings, bool withInfos) const;

    /// The selected messages, joined by `separator`: by default a line feed if `raw`, else ", ". Unless `raw`, the
    /// result is escaped as the content of a JSON string.
    std::string toText(bool withErrors, bool withWarnings, bool withInfos, bool raw,
                       std::optional<std::string_view> separator = std::nullopt) const;
};

/// `text`, " for path: " and `path`.
std::string withPathSuffix(std::string_view text, std::string_view path);

}  // namespace VandoralDataModel
