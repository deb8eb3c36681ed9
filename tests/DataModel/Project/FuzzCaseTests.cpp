/*
 * Replays each stored fuzz case through the fuzzer's own check, where an empty text means success.
 */
#include <Fuzz/Exercise.h>

#include <gtest/gtest.h>

namespace VandoralDataModel {
namespace {

TEST(FuzzCases, EndInAnErrorOrInAProjectThatLoadsAgain) {
    const std::vector<std::string> cases = listFolderFiles(FUZZ_CASES);
    // With no cases, the loop would pass having checked nothing.
    ASSERT_FALSE(cases.empty());
    for (const std::string& path : cases) EXPECT_EQ(Fuzz::exercise(readFile(path).value()), "") << path;
}

}  // namespace
}  // namespace VandoralDataModel
