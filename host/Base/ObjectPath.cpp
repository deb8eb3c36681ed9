/*
 * Keeps a path's objects in a vector behind a shared pointer, with the client type and qualifier
 * held by each path itself. Copies share the vector until push or pop detaches it through
 * ownStack; push_front and pop_front build a new one. A null pointer and an empty vector both mean
 * the empty path, and stack() hides the difference.
 */
#include <host/Base/ObjectPath.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace Pl {

ObjectPath::ObjectPath(std::initializer_list<Object*> objects) : stack_(std::make_shared<Stack>(objects)) {}

const ObjectPath::Stack& ObjectPath::stack() const {
    static const Stack none;
    return stack_ ? *stack_ : none;
}

ObjectPath::Stack& ObjectPath::ownStack() {
    // The count is 0 without a vector and above 1 for a shared one; both cases need a new vector
    // before editing.
    if (stack_.use_count() != 1) stack_ = std::make_shared<Stack>(stack());
    return *stack_;
}

void ObjectPath::push(Object* object) {
    ownStack().push_back(object);
    *this = qualified(ClientType::None);
}

void ObjectPath::pop() {
    if (!empty()) ownStack().pop_back();
    *this = qualified(ClientType::None);
}

void ObjectPath::push_front(const ObjectPath& head) {
    auto joined = std::make_shared<Stack>(head.stack());
    joined->insert(joined->end(), stack().begin(), stack().end());
    stack_ = std::move(joined);
}

void ObjectPath::pop_front() {
    if (!empty()) stack_ = std::make_shared<Stack>(stack().begin() + 1, stack().end());
}

ObjectPath ObjectPath::qualified(unsigned int clientType, std::uint64_t qualifier) const {
    ObjectPath result = *this;
    result.clientType_ = clientType;
    result.qualifier_ = qualifier;
    return result;
}

bool ObjectPath::operator==(const ObjectPath& other) const {
    return clientType_ == other.clientType_ && qualifier_ == other.qualifier_ && hasSameStack(other);
}

bool ObjectPath::operator<(const ObjectPath& other) const {
    // Comparing these two for equal chains keeps the order consistent with operator==, so map keys
    // that differ only in the face meant stay distinct.
    if (hasSameStack(other)) return std::tie(clientType_, qualifier_) < std::tie(other.clientType_, other.qualifier_);
    return std::lexicographical_compare(stack().begin(), stack().end(), other.stack().begin(), other.stack().end(),
                                        std::less<>());
}

}  // namespace Pl
