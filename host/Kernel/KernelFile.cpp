// A kernel file is a BRep text, which any Open CASCADE program reads, followed by a section that those ignore:
//
//     GKM section
//     version 232 1
//     checksum 3735928559
//     body 0 pid 5000
//     face 2 pid 5003
//     face 2 attribute "NAME" "value"
//     edge 7 nomerge
//     end
//
// An entity is named by its position among those of its kind. The checksum is the CRC-32 of the text before the
// section: Open CASCADE trusts what it reads, so a damaged text must not reach it.

#include <host/Base/Text.h>
#include <host/Kernel/Model.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <boost/crc.hpp>

#include <cerrno>
#include <fstream>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>

namespace Pl::GKMInterface {
namespace {

constexpr std::string_view kFileStart = "DBRep_DrawableShape\n";
constexpr std::string_view kSectionStart = "\nGKM section\n";

std::uint32_t checksumOf(std::string_view text) {
    boost::crc_32_type crc;
    crc.process_bytes(text.data(), text.size());
    return crc.checksum();
}

void writeMarks(std::ostream& out, const char* kind, std::size_t index, const ENTITY& entity) {
    const Marks& marks = entity.record().marks;
    const auto line = [&]() -> std::ostream& { return out << kind << ' ' << index; };
    if (marks.pid) line() << " pid " << *marks.pid << '\n';
    for (const auto& [name, value] : marks.attributes) {
        line() << " attribute " << std::quoted(name) << ' ' << std::quoted(value) << '\n';
    }
    if (marks.noMerge) line() << " nomerge\n";
}

template <class Kind>
void writeMarks(std::ostream& out, const char* kind, const EntityList<Kind>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) writeMarks(out, kind, i, list[i]);
}

std::string textOf(const Model& model, int majorVersion, double minorVersion) {
    constexpr bool kWithMesh = false;
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << kFileStart;
    BRepTools::Write(model.shape(), out, kWithMesh, kWithMesh, TopTools_FormatVersion_VERSION_1);
    const std::uint32_t checksum = checksumOf(out.view());
    out << kSectionStart << "version " << majorVersion << ' ' << minorVersion << "\nchecksum " << checksum << '\n';
    writeMarks(out, "body", 0, model);
    writeMarks(out, "lump", model.lumps);
    writeMarks(out, "face", model.faces);
    writeMarks(out, "edge", model.edges);
    writeMarks(out, "vertex", model.vertices);
    out << "end\n";
    return std::move(out).str();
}

ENTITY* entityAt(Model& model, const std::string& kind, std::size_t index) {
    const auto from = [&](auto& list) -> ENTITY* { return index < list.size() ? &list[index] : nullptr; };
    if (kind == "lump") return from(model.lumps);
    if (kind == "face") return from(model.faces);
    if (kind == "edge") return from(model.edges);
    if (kind == "vertex") return from(model.vertices);
    return kind == "body" && index == 0 ? &model : nullptr;
}

bool readMark(std::istream& in, Marks& marks) {
    std::string mark;
    in >> mark;
    if (mark == "pid") {
        in >> marks.pid.emplace();
    } else if (mark == "attribute") {
        auto& [name, value] = marks.attributes.emplace_back();
        in >> std::quoted(name) >> std::quoted(value);
    } else if (mark == "nomerge") {
        marks.noMerge = true;
    } else {
        return false;
    }
    return in.good();
}

bool readMarks(std::istream& in, Model& model) {
    for (std::string kind; in >> kind;) {
        if (kind == "end") return true;
        std::size_t index = 0;
        ENTITY* entity = in >> index ? entityAt(model, kind, index) : nullptr;
        if (entity == nullptr || !readMark(in, entity->record().marks)) return false;
    }
    return false;
}

bool readHeader(std::istream& in, int& majorVersion, std::uint32_t& checksum) {
    std::string versionKey;
    std::string checksumKey;
    double minorVersion = 0.0;
    in >> versionKey >> majorVersion >> minorVersion >> checksumKey >> checksum;
    return in.good() && versionKey == "version" && checksumKey == "checksum";
}

TopoDS_Shape readShape(const std::string& brep) {
    std::istringstream in(brep);
    // Open CASCADE does not look at the stream's state, and would read on past the end of a text cut short.
    in.exceptions(std::ios::failbit);
    TopoDS_Shape shape;
    BRepTools::Read(shape, in, BRep_Builder());
    return shape;
}

/// The text before the section, and the section after its header; nothing when the checksum does not hold.
struct Parts {
    std::string brep;
    int majorVersion = 0;
    std::istringstream section;
};

std::optional<Parts> partsOf(const std::string& text) {
    const std::size_t sectionAt = text.find(kSectionStart);
    if (sectionAt == std::string::npos) return std::nullopt;
    std::optional<Parts> parts(std::in_place);
    parts->brep = text.substr(0, sectionAt);
    parts->section.str(text.substr(sectionAt + kSectionStart.size()));
    parts->section.imbue(std::locale::classic());
    std::uint32_t checksum = 0;
    if (!readHeader(parts->section, parts->majorVersion, checksum) || checksum != checksumOf(parts->brep)) {
        return std::nullopt;
    }
    return parts;
}

std::unique_ptr<Model> modelFrom(const std::string& text) {
    std::optional<Parts> parts = partsOf(text);
    if (!parts) return nullptr;
    const TopoDS_Shape shape = readShape(parts->brep);
    if (shape.IsNull()) return nullptr;
    auto model = std::make_unique<Model>(shape);
    return readMarks(parts->section, *model) ? std::move(model) : nullptr;
}

// Empty for a pipe or a device, which might never come to an end: it is opened without waiting for a writer, and left
// unread. Read in one piece, since an export may read back a thousand of them.
std::string readFile(const std::wstring& path) {
    const int descriptor = ::open(ToHString(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return {};
    std::string content;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        // One that has grown since is read to its end all the same.
        content.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t size = 0;
        for (;;) {
            if (size == content.size()) content.resize(2 * size);
            const ssize_t count = ::read(descriptor, content.data() + size, content.size() - size);
            if (count > 0) {
                size += static_cast<std::size_t>(count);
            } else if (count == 0 || errno != EINTR) {
                // Nothing of a file that cannot be read to its end.
                if (count < 0) size = 0;
                break;
            }
        }
        content.resize(size);
    }
    ::close(descriptor);
    return content;
}

}  // namespace

TopoDS_Shape readShapeOfFile(const std::wstring& path) {
    const std::string text = readFile(path);
    if (text.find(kSectionStart) == std::string::npos) return readShape(text);
    const std::unique_ptr<Model> model = modelFrom(text);
    return model ? model->shape() : TopoDS_Shape();
}

bool saveSatFile(const std::wstring& path, const BODY* body, int majorVersion, double minorVersion) {
    const auto write = [&] {
        const std::string text = textOf(modelOf(*body), majorVersion, minorVersion);
        std::ofstream file(ToHString(path), std::ios::binary);
        file << text;
        file.close();
        return file.good();
    };
    return body != nullptr && attempt(write);
}

bool loadSatFile(const std::wstring& path, std::vector<BODY*>& bodies) {
    return attempt([&] {
        std::unique_ptr<Model> model = modelFrom(readFile(path));
        if (!model) return false;
        bodies.push_back(model.release());
        return true;
    });
}

bool getSatFileVersion(const std::wstring& path, int& majorVersion) {
    return attempt([&] {
        const std::optional<Parts> parts = partsOf(readFile(path));
        if (parts) majorVersion = parts->majorVersion;
        return parts.has_value();
    });
}

}  // namespace Pl::GKMInterface
