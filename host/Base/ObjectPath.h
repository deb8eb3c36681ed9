#pragma once

#include <host/Base/Object.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Pl {

/// Which part of its leaf a path means. The set is open, which is why these convert to plain numbers.
namespace ClientType {
enum : unsigned int {
    None = 0,
    Body = 8,
    /// The surface that a face lies on; the qualifier names the face.
    Surface = 16,
    Face = 64,
    Edge = 128,
    /// A vertex is named through an edge: the qualifier names the edge.
    StartVertex = 256,
    EndVertex = 512,
};
}  // namespace ClientType

/// The chain of objects from the top of a design down to one of them, its leaf, and optionally which face, edge or
/// vertex of the leaf is meant. A path does not keep its objects alive. Copies are cheap: they share the chain.
class ObjectPath {
public:
    using Stack = std::vector<Object*>;

    ObjectPath() = default;
    ObjectPath(std::initializer_list<Object*> objects);

    bool empty() const { return stack().empty(); }
    std::size_t size() const { return stack().size(); }
    const Stack& stack() const;

    /// Null for the empty path.
    Object* front() const { return empty() ? nullptr : stack().front(); }
    Object* leaf() const { return empty() ? nullptr : stack().back(); }

    /// These three change the leaf, and so drop its client type and qualifier.
    void clear() { *this = {}; }
    void push(Object* object);
    void pop();

    void push_front(Object* object) { push_front(ObjectPath{object}); }
    void push_front(const ObjectPath& head);
    void pop_front();

    unsigned int leafClientType() const { return clientType_; }
    void leafClientType(unsigned int clientType) { clientType_ = clientType; }

    /// The id that the leaf gives to the face or edge meant; 0 for none.
    std::uint64_t leafQualifier() const { return qualifier_; }
    void leafQualifier(std::uint64_t qualifier) { qualifier_ = qualifier; }

    /// Whether there is a client type or a qualifier.
    bool isQualified() const { return clientType_ != ClientType::None || qualifier_ != 0; }

    /// The same chain with another client type and qualifier.
    ObjectPath qualified(unsigned int clientType, std::uint64_t qualifier = 0) const;

    bool operator==(const ObjectPath& other) const;

    /// An order for map keys. It follows addresses, so nothing stored should depend on it.
    bool operator<(const ObjectPath& other) const;

private:
    Stack& ownStack();
    bool hasSameStack(const ObjectPath& other) const { return stack_ == other.stack_ || stack() == other.stack(); }

    std::shared_ptr<Stack> stack_;
    std::uint64_t qualifier_ = 0;
    unsigned int clientType_ = ClientType::None;
};

}  // namespace Pl
