#pragma once

#include <memory>

namespace Pl {

/// Anything that can stand on an object path. An object is known by its address, so it is never copied.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
};

/// The object as an `Interface`; null when it is none, or when there is no object.
template <class Interface>
Interface* queryInterface(Object* object) {
    return dynamic_cast<Interface*>(object);
}

/// A reference that keeps an entity alive, and with it the whole design that it belongs to.
template <class T>
using StrongRef = std::shared_ptr<T>;

}  // namespace Pl
