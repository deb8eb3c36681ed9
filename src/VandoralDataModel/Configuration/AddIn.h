#pragma once

#include <host/Base/AddIn.h>

#include <string>

namespace Ap::Vdm {

/// What makes this library an add-in of the host. It has no work of its own: the host uses `Writer` directly.
class VandoralDataModelAddIn : public Pl::IServerAddIn {
public:
    void activate() override {}
    void deactivate() override {}
};

/// The name under which the host knows the add-in's data model.
std::string VandoralDataModelAddInIdentifier();

}  // namespace Ap::Vdm

/// The entry point that the host looks for. The one object lasts until the library is unloaded.
extern "C" Pl::IAddIn* GetIAddIn() noexcept;
