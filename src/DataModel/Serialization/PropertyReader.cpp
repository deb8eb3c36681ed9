/*
 * Fills an object's properties from its JSON document, guided by the descriptor tables of its
 * class. The tables are read from the base down, because messages and links of later properties go
 * by the id that is read first. The kind of each member picks the overload that reads it: plain
 * values are converted on the spot, while objects are handed the cache to follow links and files.
 * Within a table the first failure ends the reading, and the codes of the tables are combined. A
 * plain value that the document lacks keeps what it had.
 */
#include <DataModel/Serialization/PropertyReader.h>

#include <DataModel/Core/DateTime.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralJson.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/Version.h>
#include <DataModel/Serialization/ExternalFile.h>
#include <DataModel/Serialization/ForwardCompatibility.h>
#include <DataModel/Serialization/VandoralCache.h>

#include <concepts>
#include <utility>

namespace VandoralDataModel {
namespace {

/// Hands the text of `value` to `use`, which gives a code.
template <class Use>
int withText(const Json::Value& value, Use use) {
    // If the value has no text form, `use` is not called, so the member that it would have set
    // stays as it was.
    std::optional<std::string> text = textOf(value);
    return text ? use(std::move(*text)) : MessageCode::JsonSyntax;
}

int readValue(const Json::Value& value, std::string& member) {
    return withText(value, [&](std::string text) {
        member = std::move(text);
        return MessageCode::Ok;
    });
}

int readValue(const Json::Value& value, VandoralUniqueId& member) {
    return withText(value, [&](const std::string& text) {
        return member.setText(text) ? MessageCode::Ok : MessageCode::InvalidId;
    });
}

int readValue(const Json::Value& value, Version& member) {
    return withText(value, [&](std::string text) {
        // Text that does not parse as a version is no error, but then the member's own text is not
        // replaced.
        if (parseVersion(member, text)) member.text = std::move(text);
        return MessageCode::Ok;
    });
}

int readValue(const Json::Value& value, DateTime& member) {
    return withText(value, [&](const std::string& text) {
        member = DateTime::fromText(text);
        return MessageCode::Ok;
    });
}

int readValue(const Json::Value& value, bool& member) {
    // A value that cannot be converted leaves the member as it was, and its code goes back to the
    // caller.
    const Converted<bool> flag = jsonToBool(value);
    if (flag.code == MessageCode::Ok) member = flag.value;
    return flag.code;
}

template <std::integral T>
int readValue(const Json::Value& value, T& member) {
    // The signed form is tried first and the unsigned one covers what lies beyond it: 2^63 is no
    // Int64 but fits a 64-bit unsigned member. For an 8-bit unsigned member, 300 fails both range
    // tests and -1 fails the first and is no UInt64, so both give JsonValueOutOfRange. Null and
    // strings end there too.
    if (value.isInt64() && std::in_range<T>(value.asInt64())) {
        member = static_cast<T>(value.asInt64());
    } else if (value.isUInt64() && std::in_range<T>(value.asUInt64())) {
        member = static_cast<T>(value.asUInt64());
    } else {
        return MessageCode::JsonValueOutOfRange;
    }
    return MessageCode::Ok;
}

template <std::floating_point T>
int readValue(const Json::Value& value, T& member) {
    const Converted<double> real = jsonToDouble(value);
    // Assigned whatever the code is, so after a failure the member holds what the conversion gave.
    member = static_cast<T>(real.value);
    return real.code;
}

// Serves one object and one document for the length of a single readProperties call. It keeps
// references to all that it is given, so it must not outlive them.
class PropertyReader {
public:
    // A document without "attributes" serves as its own attributes. An embedded value can
    // therefore hold its properties directly, without the wrapping that a document of its own has.
    PropertyReader(VandoralObject& object, VandoralCache& cache, const Json::Value& document,
                   VandoralMessages& messages, const LoadOptions& options)
        : object_(object),
          cache_(cache),
          document_(document),
          messages_(messages),
          options_(options),
          ownerId_(idOf(object)),
          attributes_(findMember(document, "attributes") != nullptr ? document["attributes"] : document),
          unread_(cache.unreadMembers(document)) {}

    // A failure in the base's table does not keep the derived tables from being read; combineCodes
    // makes one code of both results.
    int readTables(const ClassDescriptor& descriptor) {
        const int baseCode = descriptor.base != nullptr ? readTables(descriptor.base()) : MessageCode::Ok;
        return combineCodes(baseCode, readTable(descriptor));
    }

private:
    // An object that has no id of its own goes by the undefined one, in messages as well as in the
    // lookup of its relationships.
    static const VandoralUniqueId& idOf(const VandoralObject& object) {
        const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&object);
        return unique != nullptr ? unique->id() : VandoralUniqueId::Undefined();
    }

    int readTable(const ClassDescriptor& descriptor) {
        for (const PropertyDescriptor& property : descriptor) {
            // The id is handled apart, since it stands at the top of the document. For the others
            // the variant's pointer type decides: the overloads for JSON, enums and objects are
            // chosen only for pointers to exactly those classes, as a pointer to a derived class
            // would match the template better.
            const int code = isIdProperty(property) ? readId(property)
                                                    : std::visit([&](auto* member) { return read(property, *member); },
                                                                 property.member(object_));
            if (code == MessageCode::Ok) continue;
            std::string text = ownerId_.text() + ": " + property.name;
            // An id that the object could not take is none that the message can give.
            if (isIdProperty(property)) return object_.reportReadingMessage(messages_, code, std::move(text), {});
            return object_.reportMessage(messages_, code, std::move(text));
        }
        return MessageCode::Ok;
    }

    // Looks a property up by name, after having the cache read the members left unread if this one
    // is among them. A free JSON property is not read that way, so null can mean that its text is
    // still waiting in `unread_`.
    const Json::Value* attribute(const PropertyDescriptor& property) const {
        // What was left unread for a free JSON value is of use to none other.
        if (property.type != PropertyType::Json && unreadText(property) != nullptr) cache_.readUnreadMembers(document_);
        return findMember(attributes_, property.name);
    }

    const Json::Value& attributeOrNull(const PropertyDescriptor& property) const {
        const Json::Value* value = attribute(property);
        return value != nullptr ? *value : Json::Value::nullSingleton();
    }

    const std::string_view* unreadText(const PropertyDescriptor& property) const {
        if (unread_ == nullptr) return nullptr;
        for (const UnreadMember& member : *unread_) {
            if (member.key == property.name) return &member.text;
        }
        return nullptr;
    }

    // An "id" at the top of the document wins over one among the attributes, and with neither the
    // object keeps the id that it has. The descriptor must give a std::string for an id property,
    // or std::get throws.
    int readId(const PropertyDescriptor& property) {
        const Json::Value* value = findMember(document_, "id");
        if (value == nullptr) value = attribute(property);
        if (value == nullptr) return MessageCode::Ok;

        return withText(*value, [&](std::string text) {
            // The next save names files after it.
            if (!VandoralUniqueId::isValidText(text, /*allowUndefined=*/false)) return MessageCode::InvalidId;
            *std::get<std::string*>(property.member(object_)) = std::move(text);
            return MessageCode::Ok;
        });
    }

    template <class T>
    int read(const PropertyDescriptor& property, T& member) {
        const Json::Value* value = attribute(property);
        return value != nullptr ? readValue(*value, member) : MessageCode::Ok;
    }

    // Looks in three places in turn: the top of the document, the attributes, and the texts left
    // unread. Found in none, the member keeps its value.
    int read(const PropertyDescriptor& property, VandoralJson& member) {
        const Json::Value* value = findMember(document_, property.name);
        if (value == nullptr) value = attribute(property);
        // Taken as a value of its own, which copies of the object share until one of them is changed.
        if (value != nullptr) {
            member = VandoralJson(*value);
        } else if (const std::string_view* text = unreadText(property)) {
            member = VandoralJson::unread(*text);
        }
        return MessageCode::Ok;
    }

    // A name that this version does not know must not stop the load. The strict attempt detects
    // it, a message reports it, and the second attempt takes the text as unknown, so the result is
    // still Ok.
    int read(const PropertyDescriptor& property, VandoralEnum& member) {
        const Json::Value* value = attribute(property);
        if (value == nullptr) return MessageCode::Ok;

        return withText(*value, [&](const std::string& text) {
            if (member.fromString(text, /*allowUnknown=*/false)) return MessageCode::Ok;
            object_.reportMessage(messages_, MessageCode::FutureObjectLoaded,
                                  std::string("Enum '") + property.name + "' contains value '" + text + "' that is " +
                                      unknownForThisVersion() +
                                      ". Object has been loaded, but unknown data will not be accessible. "
                                      "Object id : '" +
                                      ownerId_.text() + "'");
            member.fromString(text, /*allowUnknown=*/true);
            return MessageCode::Ok;
        });
    }

    int read(const PropertyDescriptor& property, VandoralObject& member) {
        // The casts below are unchecked and rely on the descriptor: a property's declared type
        // must agree with the class of its member, or the behaviour is undefined.
        switch (property.type) {
            case PropertyType::BinaryArray:
                return static_cast<BinarySerializer&>(member).readFileReference(cache_, attributeOrNull(property),
                                                                                ownerId_.text(), messages_);
            case PropertyType::ExternalFile:
            case PropertyType::ExternalSerializer: return readExternal(property, static_cast<ExternalBase&>(member));
            default: return readLinkedThenEmbedded(property, member);
        }
    }

    int readExternal(const PropertyDescriptor& property, ExternalBase& member) {
        // The file comes first, and if it cannot be loaded the attribute is not read at all. A
        // missing attribute is passed on as null, so readJson runs in that case too.
        if (const int code = member.loadFile(cache_, ownerId_, messages_); code != MessageCode::Ok) return code;
        return member.readJson(cache_, attributeOrNull(property), messages_, options_);
    }

    // Both sources are used if both are there: the link is followed first, then the embedded value
    // is read over it, even if the link failed. Without a relationships document the first step is
    // skipped and counts as success.
    int readLinkedThenEmbedded(const PropertyDescriptor& property, VandoralObject& member) {
        const int code = cache_.relationshipsDocument(ownerId_.text()).isNull()
                             ? MessageCode::Ok
                             : member.loadRelationships(cache_, property, ownerId_, messages_, options_);
        if (const Json::Value* embedded = attribute(property)) {
            return combineCodes(code, member.readAttribute(cache_, *embedded, object_, property, messages_, options_));
        }
        // With no embedded value, readAttribute does not run, so the load state is set here. A
        // single Object is left out: it gets its state from readJson when a link leads to a
        // document, and otherwise keeps the one that it had.
        if (code == MessageCode::Ok && property.type != PropertyType::Object) {
            member.setLoadState(options_.leavesPartiallyLoaded());
        }
        return code;
    }

    VandoralObject& object_;
    VandoralCache& cache_;
    const Json::Value& document_;
    VandoralMessages& messages_;
    const LoadOptions& options_;
    const VandoralUniqueId& ownerId_;  // The object's own member: the first table reads the id for all the others.
    const Json::Value& attributes_;
    const std::vector<UnreadMember>* unread_;
};

}  // namespace

int readProperties(VandoralObject& object, VandoralCache& cache, const Json::Value& document,
                   VandoralMessages& messages, const LoadOptions& options) {
    return PropertyReader(object, cache, document, messages, options).readTables(object.classDescriptor());
}

int checkDocumentKinds(const VandoralObject& object, const Json::Value& document, VandoralMessages& messages) {
    if (!isObjectOrNull(document)) {
        // Nor has it an id, then.
        return reportReadingMessage(object, messages, MessageCode::JsonSyntax,
                                    std::string("The document of a ") + object.typeName() + " is not a JSON object.",
                                    {}, {});
    }
    // Any scalar passes here, so an id of 5 is accepted while an id of [] is not. Whether the text
    // makes a valid id is settled later, when the property is read.
    for (const char* key : {"id", "type"}) {
        const Json::Value& member = memberOf(document, key);
        if (member.isArray() || member.isObject()) return reportWrongKind(object, document, key, messages);
    }
    // A section that is null passes like an empty object, which lets the readers look for members
    // in it without a further test.
    for (const char* key : {"attributes", "datafileattributes", "relationships"}) {
        if (!isObjectOrNull(memberOf(document, key))) return reportWrongKind(object, document, key, messages);
    }
    return MessageCode::Ok;
}

int reportWrongKind(const VandoralObject& object, const Json::Value& document, const char* key,
                    VandoralMessages& messages) {
    // The id is taken from the document and not from the object, which may not have read its own
    // yet.
    const std::string id = memberText(document, "id");
    return reportReadingMessage(object, messages, MessageCode::JsonSyntax, id + ": " + key, {}, id);
}

}  // namespace VandoralDataModel
