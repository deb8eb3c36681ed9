// This program is not linked with the add-in: it opens it the way the host does.

#include <Support/ScratchFolder.h>
#include <host/Base/AddIn.h>
#include <host/Base/UnitTest.h>

#include <gmock/gmock.h>

#include <dlfcn.h>

namespace {

using testing::ElementsAre;
using testing::EndsWith;

TEST(AddIn, IsFoundByTheHostAndChecksItsConfiguration) {
    const char* checkName = "vandoralDataModelAddInConfigureUnitTests";
    ASSERT_EQ(Pl::UnitTest::find(checkName), nullptr);
    void* library = dlopen(ADDIN_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();

    const auto getAddIn = reinterpret_cast<Pl::IAddIn* (*)()>(dlsym(library, "GetIAddIn"));
    ASSERT_NE(getAddIn, nullptr);
    auto* addIn = dynamic_cast<Pl::IServerAddIn*>(getAddIn());
    ASSERT_NE(addIn, nullptr);
    EXPECT_EQ(addIn->queryInterface(Pl::IAddIn::kInterfaceId), getAddIn());
    EXPECT_EQ(addIn->toString(), "Ap::Vdm::VandoralDataModelAddIn");

    Pl::UnitTest* check = Pl::UnitTest::find(checkName);
    ASSERT_NE(check, nullptr);
    EXPECT_THAT(check->run(), ElementsAre());

    const Support::ScratchFolder copy;
    std::filesystem::copy(Pl::PathInfo::coreAddInDirectory(false).string(), copy.path(),
                          std::filesystem::copy_options::recursive);
    Pl::PathInfo::setCoreAddInDirectory(copy.path());
    const std::string configuration = "Tarvix/Server/VandoralDataModel/Configuration/ApVandoralDataModel10.xml";
    const auto oneFailure = ElementsAre(EndsWith("XMLUtility::schemaValidator(addInConfigure, addInSchema)"));
    copy.write(configuration, R"(<AddIn identifier="VandoralDataModel"/>)");
    EXPECT_THAT(check->run(), oneFailure);
    std::filesystem::remove(copy / configuration);
    EXPECT_THAT(check->run(), oneFailure);
    Pl::PathInfo::setCoreAddInDirectory({});
}

}  // namespace
