/*
 * Works on the characters of path texts alone, without asking the file system whether anything
 * exists.
 */
#include <DataModel/Platform/Paths.h>

#include <DataModel/Platform/Text.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

constexpr std::string_view kSeparators = "\\/";

}  // namespace

std::string nativePath(std::string_view path) {
    // System calls end a path at its first zero byte, so "a\0b" would otherwise open "a".
    return path.find('\0') == std::string_view::npos ? replaceAll(path, "\\", "/") : std::string();
}

PathParts splitPath(std::string_view path) {
    // Without a separator, npos + 1 wraps to 0, and the whole path is the name.
    const std::size_t nameStart = path.find_last_of(kSeparators) + 1;
    const std::string_view name = path.substr(nameStart);
    // Without a dot, npos is cut to the name's size, leaving the extension empty.
    const std::size_t lastDot = std::min(name.rfind('.'), name.size());
    return {.folder = std::string(path.substr(0, nameStart)),
            .stem = std::string(name.substr(0, lastDot)),
            .firstPart = std::string(name.substr(0, name.find('.'))),
            .extension = std::string(name.substr(lastDot))};
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    ensureTrailingSeparator(path);
    return path.append(name);
}

std::string toBackslashes(std::string_view path) { return replaceAll(path, "/", "\\"); }

std::string stripTrailingSeparators(std::string_view path) {
    // A path of separators alone, even the root "/", becomes empty.
    return std::string(path.substr(0, path.find_last_not_of(kSeparators) + 1));
}

void ensureTrailingSeparator(std::string& path, SeparatorStyle style) {
    // A separator added to an empty folder would turn a relative name into a rooted one.
    if (path.empty() || kSeparators.find(path.back()) != std::string_view::npos) return;
    path += style == SeparatorStyle::Slash ? '/' : '\\';
}

bool isPlainFileName(std::string_view name) {
    using namespace std::string_view_literals;
    // The suffix keeps the zero byte in the set, where a plain literal would end.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:\0"sv) == std::string_view::npos;
}

}  // namespace VandoralDataModel
