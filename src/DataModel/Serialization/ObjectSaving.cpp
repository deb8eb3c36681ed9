// How the three base classes save themselves.

#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueObject.h>
#include <DataModel/Serialization/IVandoralSerializer.h>
#include <DataModel/Serialization/PropertyWriter.h>

namespace VandoralDataModel {

int VandoralObject::save(const SaveRequest& request) {
    if (state() == ObjectState::PartiallyLoaded) {
        return reportMessage(request.messages, MessageCode::NotFullyLoaded, "Project is not fully loaded");
    }
    request.serializer.markWrittenOnFlush(*this);
    return MessageCode::Ok;
}

// Any one reason is enough. A serializer that writes one file never holds a document, so there the
// second test makes each object due, changed or not.
bool VandoralUniqueObject::needsWrite(IVandoralSerializer& serializer) const {
    return isNew() || !serializer.holdsDocumentOf(*this) || renamesApplied() || wasAssigned() || isModified();
}

// Members are saved between beginObject and endObject, and only then is it decided whether the
// object's own document is due.
int VandoralUniqueObject::save(const SaveRequest& request) {
    IVandoralSerializer& serializer = request.serializer;
    if (const int code = serializer.beginObject(*this, request.messages); code != MessageCode::Ok) return code;

    // A copy, so that the owner's id and the flags set below reach the members without altering
    // the request that the caller goes on using for other objects.
    SaveRequest forMembers = request;
    forMembers.ownerId = &id_;
    // An object that was taken over from another project looks unchanged, yet this folder has none of its links.
    if (!serializer.isOneFile() && !isNew() && !serializer.holdsDocumentOf(*this)) {
        forMembers.flags = SaveFlags::WriteAll;
    }
    const PropertyWriteResult written = writeProperties(*this, forMembers);
    if (written.code != MessageCode::Ok) return written.code;
    serializer.endObject(*this);

    // A data file that got another name makes the document due even if needsWrite finds no reason
    // for it.
    if (written.renamedDataFile || needsWrite(serializer)) {
        if (const int code = serializer.writeObject(*this, typeName()); code != MessageCode::Ok) {
            return reportMessage(request.messages, code, "Cannot serialize object: \"" + id_.text() + "\"");
        }
    }
    return VandoralObject::save(request);
}

int VandoralUniqueFileObject::save(const SaveRequest& request) {
    writePersistence(request.serializer);
    return VandoralUniqueObject::save(request);
}

void VandoralUniqueFileObject::writePersistence(IVandoralSerializer& serializer) const {
    // The serializer takes attribute values as JSON text, so a plain name has to be quoted first.
    serializer.addDataFileAttribute(id(), "Persistence", quoteJsonString(persistence_.toString()));
}

}  // namespace VandoralDataModel
