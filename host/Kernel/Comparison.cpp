// Whether two bodies are one geometry: whether they would write the same geometry into their kernel files, entity by
// entity. Each body is described in a text: every lump with its kind and its faces, every face with its surface and its
// edges, every edge with its curve and its ends, every vertex with its point, each part by its position among those of
// its kind and the side that it is taken on. Curves and surfaces are written as a kernel file writes them.
//
// The curves of edges in the parameters of their faces are left out: the kernel may work them out when they are
// needed, and a copy stores what the body did not. So are the tolerances and the flags that the kernel keeps of what it
// has checked, and the numbers and attributes.

#include <host/Kernel/Model.h>

#include <BRep_Tool.hxx>
#include <GeomTools.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace Pl::GKMInterface {
namespace {

// A number that is written with 17 digits is read back only to within a unit of the last one.
constexpr double kDigits = 1e-12;

class Description {
public:
    explicit Description(Model& model) : model_(model) {
        out_.imbue(std::locale::classic());
        out_.precision(std::numeric_limits<double>::max_digits10);
        for (std::size_t i = 0; i < model.lumps.size(); ++i) describeLump(model.lumps[i].record().shape);
        for (std::size_t i = 0; i < model.faces.size(); ++i) describeFace(TopoDS::Face(model.faces[i].record().shape));
        for (std::size_t i = 0; i < model.edges.size(); ++i) describeEdge(TopoDS::Edge(model.edges[i].record().shape));
        for (std::size_t i = 0; i < model.vertices.size(); ++i) {
            const gp_Pnt point = BRep_Tool::Pnt(TopoDS::Vertex(model.vertices[i].record().shape));
            out_ << "vertex " << point.X() << ' ' << point.Y() << ' ' << point.Z() << '\n';
        }
    }

    std::string text() && { return std::move(out_).str(); }

private:
    template <class Kind>
    void put(EntityList<Kind>& list, const TopoDS_Shape& part) {
        const Kind* entity = list.find(part);
        out_ << ' ' << (entity != nullptr ? static_cast<long long>(list.indexOf(*entity)) : -1) << ' ' << sideOf(part);
    }

    static char sideOf(const TopoDS_Shape& shape) {
        switch (shape.Orientation()) {
            case TopAbs_FORWARD: return '+';
            case TopAbs_REVERSED: return '-';
            case TopAbs_INTERNAL: return 'i';
            default: return 'e';
        }
    }

    void describeLump(const TopoDS_Shape& lump) {
        out_ << "lump "
             << (lump.ShapeType() == TopAbs_SOLID   ? "solid"
                 : lump.ShapeType() == TopAbs_SHELL ? "shell"
                                                    : "face")
             << ' ' << sideOf(lump);
        for (TopExp_Explorer face(lump, TopAbs_FACE); face.More(); face.Next()) put(model_.faces, face.Current());
        out_ << '\n';
    }

    void describeFace(const TopoDS_Face& face) {
        out_ << "face " << sideOf(face) << '\n';
        GeomTools::Write(BRep_Tool::Surface(face), out_);
        for (TopoDS_Iterator wire(face); wire.More(); wire.Next()) {
            out_ << "\nwire " << sideOf(wire.Value());
            for (TopoDS_Iterator edge(wire.Value()); edge.More(); edge.Next()) put(model_.edges, edge.Value());
        }
        out_ << '\n';
    }

    void describeEdge(const TopoDS_Edge& edge) {
        out_ << "edge";
        for (TopoDS_Iterator end(edge); end.More(); end.Next()) put(model_.vertices, end.Value());
        double first = 0.0;
        double last = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        if (BRep_Tool::Degenerated(edge) || curve.IsNull()) {
            out_ << (BRep_Tool::Degenerated(edge) ? " degenerated\n" : " on its faces alone\n");
            return;
        }
        out_ << " from " << first << " to " << last << '\n';
        GeomTools::Write(curve, out_);
        out_ << '\n';
    }

    Model& model_;
    std::ostringstream out_;
};

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<double> numberIn(std::string_view token) {
    double number = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    return error == std::errc() && end == token.data() + token.size() ? std::optional(number) : std::nullopt;
}

bool isSameToken(std::string_view token, std::string_view other) {
    if (token == other) return true;
    const std::optional<double> number = numberIn(token);
    const std::optional<double> otherNumber = numberIn(other);
    if (!number || !otherNumber) return false;
    const double scale = std::max({1.0, std::abs(*number), std::abs(*otherNumber)});
    return std::abs(*number - *otherNumber) <= kDigits * scale;
}

bool isSameText(std::string_view text, std::string_view other) {
    if (text == other) return true;
    const std::vector<std::string_view> tokens = split(text, " \n");
    const std::vector<std::string_view> otherTokens = split(other, " \n");
    return std::equal(tokens.begin(), tokens.end(), otherTokens.begin(), otherTokens.end(), isSameToken);
}

}  // namespace

bool isSameGeometry(const BODY* body, const BODY* other) {
    const auto compare = [&] {
        Model& model = modelOf(*body);
        Model& otherModel = modelOf(*other);
        return model.lumps.size() == otherModel.lumps.size() && model.faces.size() == otherModel.faces.size() &&
               model.edges.size() == otherModel.edges.size() && model.vertices.size() == otherModel.vertices.size() &&
               isSameText(Description(model).text(), Description(otherModel).text());
    };
    return body != nullptr && other != nullptr && attempt(compare);
}

}  // namespace Pl::GKMInterface
