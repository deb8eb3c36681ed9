#include <VandoralDataModel/Configuration/AddIn.h>

#include <DataModel/Core/CaughtFailure.h>
#include <host/Base/UnitTest.h>

#include <optional>

namespace {

/// Checks the add-in's configuration file against the host's schema.
class TestvandoralDataModelAddInConfigureUnitTests : public Pl::UnitTest {
public:
    TestvandoralDataModelAddInConfigureUnitTests()
        : UnitTest(L"Simulation | Acceptance", "vandoralDataModelAddInConfigureUnitTests", __FILE__, 0.0, "Vandoral",
                   {}) {}

private:
    // A check that cannot be made, as for a lack of memory, fails as one that finds the file wrong does.
    void test() override {
        bool isValid = false;
        try {
            const std::string directory = Pl::PathInfo::coreAddInDirectory(true).generic_string();
            const std::string addInSchema = directory + "Drovan/Server/AddInMgr/Configuration/Schema/AddinSchema.xsd";
            const std::string addInConfigure =
                directory + "Tarvix/Server/VandoralDataModel/Configuration/ApVandoralDataModel10.xml";
            isValid = Pl::XMLUtility::schemaValidator(addInConfigure, addInSchema);
        } catch (...) {  // NOLINT(bugprone-empty-catch): reported below
        }
        VandoralDataModel::reportIfPossible(
            [&] { Assert(isValid, "XMLUtility::schemaValidator(addInConfigure, addInSchema)", __FILE__, __LINE__); });
    }
};

/// The self-check, made as the library is loaded unless that fails, as for a lack of memory: the library loads all the
/// same, without it.
struct SelfCheckAtLoad {
    SelfCheckAtLoad() noexcept {
        try {
            check.emplace();
        } catch (...) {  // NOLINT(bugprone-empty-catch): there is no one to tell yet
        }
    }

    std::optional<TestvandoralDataModelAddInConfigureUnitTests> check;
};

SelfCheckAtLoad selfCheck;
Ap::Vdm::VandoralDataModelAddIn addIn;

}  // namespace

std::string Ap::Vdm::VandoralDataModelAddInIdentifier() { return "VandoralDataModel"; }

Pl::IAddIn* GetIAddIn() noexcept { return &addIn; }
