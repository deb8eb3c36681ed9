#include <VandoralDataModel/Configuration/AddIn.h>

#include <host/Base/UnitTest.h>

namespace {

/// Checks the add-in's configuration file against the host's schema.
class TestvandoralDataModelAddInConfigureUnitTests : public Pl::UnitTest {
public:
    TestvandoralDataModelAddInConfigureUnitTests()
        : UnitTest(L"Simulation | Acceptance", "vandoralDataModelAddInConfigureUnitTests", __FILE__, 0.0, "Vandoral",
                   {}) {}

private:
    void test() override {
        const std::string directory = Pl::PathInfo::coreAddInDirectory(true).generic_string();
        const std::string addInSchema = directory + "Drovan/Server/AddInMgr/Configuration/Schema/AddinSchema.xsd";
        const std::string addInConfigure =
            directory + "Tarvix/Server/VandoralDataModel/Configuration/ApVandoralDataModel10.xml";
        Assert(Pl::XMLUtility::schemaValidator(addInConfigure, addInSchema),
               "XMLUtility::schemaValidator(addInConfigure, addInSchema)", __FILE__, __LINE__);
    }
};

TestvandoralDataModelAddInConfigureUnitTests selfCheck;
Ap::Vdm::VandoralDataModelAddIn addIn;

}  // namespace

std::string Ap::Vdm::VandoralDataModelAddInIdentifier() { return "VandoralDataModel"; }

Pl::IAddIn* GetIAddIn() { return &addIn; }
