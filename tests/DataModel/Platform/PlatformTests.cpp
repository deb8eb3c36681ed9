#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Platform/Uuid.h>
#include <Support/ScratchFolder.h>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VandoralDataModel {
namespace {

using Support::ScratchFolder;
using testing::ElementsAre;

TEST(Paths, SplitAtTheLastSeparatorAndAtTheFirstAndLastDot) {
    const auto parts = [](const char* path) {
        const PathParts split = splitPath(path);
        return split.folder + "|" + split.stem + "|" + split.firstPart + "|" + split.extension;
    };
    EXPECT_EQ(parts(R"(C:\p/abc.relationships.json)"), R"(C:\p/|abc.relationships|abc|.json)");
    EXPECT_EQ(parts(R"(a.b\y)"), R"(a.b\|y|y|)");
    EXPECT_EQ(parts("dir/.hidden"), "dir/|||.hidden");
    EXPECT_EQ(parts(R"(C:\p\)"), R"(C:\p\|||)");
    EXPECT_EQ(parts(""), "|||");
}

TEST(Paths, GainABackslashOnlyWhereASeparatorIsMissing) {
    EXPECT_EQ(joinPath("p", "a"), R"(p\a)");
    EXPECT_EQ(joinPath("p/", "a"), "p/a");
    EXPECT_EQ(joinPath("", "a"), "a");
    EXPECT_EQ(stripTrailingSeparators(R"(out\\/)"), "out");
    EXPECT_EQ(stripTrailingSeparators("/"), "");
}

TEST(Text, ConvertsAllOfUnicodeAndMarksWhatIsNot) {
    EXPECT_EQ(utf8ToWide("a\xC3\xA9\xF0\x9F\x94\xA9"), L"a\u00E9\U0001F529");
    EXPECT_EQ(wideToUtf8(L"a\u00E9\U0001F529"), "a\xC3\xA9\xF0\x9F\x94\xA9");
    EXPECT_EQ(utf8ToWide("\xC3z\xFF"), L"\uFFFDz\uFFFD");
    EXPECT_EQ(toLowerCase("MeshField\xC3\x89"), "meshfield\xC3\x89");
}

TEST(Text, EmptyAffixesAndSearchTextsMatchNothing) {
    EXPECT_FALSE(startsWith("a", "") || endsWith("a", ""));
    EXPECT_EQ(replaceAll("abc", "", "x"), "");
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");

    std::string text = "a\nb";
    replaceAllInPlace(text, "", "");
    EXPECT_EQ(text, "a\nb");
    replaceAllInPlace(text, "\n", "\n\t");
    EXPECT_EQ(text, "a\n\tb");
}

TEST(Files, AreReachedWithEitherSeparatorAndByNamesOutsideAscii) {
    const ScratchFolder folder;
    const std::string nested = toBackslashes(folder / "Träger/梁/");
    ASSERT_TRUE(createFolder(nested));
    ASSERT_TRUE(replaceFile(nested + "a.json", "text"));

    EXPECT_EQ(folder.read("Träger/梁/a.json"), "text");
    EXPECT_THAT(listFolderFiles(nested), ElementsAre(nested + "a.json"));
    EXPECT_TRUE(isSameFile(nested, folder / "Träger/../Träger/梁"));
    EXPECT_FALSE(isSameFile(folder / "x", folder / "y"));
    EXPECT_FALSE(pathExists(nested + "a.json\\"));
    EXPECT_FALSE(createFolder(nested + "a.json"));
}

TEST(Files, CopyNeverHarmsTheSourceOrAnExistingTarget) {
    const ScratchFolder folder;
    const std::string large(300'000, 'x');
    folder.write("source", large);
    folder.write("sub/target", "old");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), S_IRWXU), 0);

    EXPECT_TRUE(copyFile(folder / "source", folder / "sub/../source"));
    for (const char* unreadable : {"missing", "sub", "pipe"}) {
        EXPECT_FALSE(copyFile(folder / unreadable, folder / "sub/target")) << unreadable;
    }
    EXPECT_TRUE(copyFile(folder / "source", folder / "sub"));

    EXPECT_THAT(folder.names("sub"), ElementsAre("source", "target"));
    EXPECT_EQ(folder.read("sub/target"), "old");
    EXPECT_EQ(folder.read("sub/source"), large);
    EXPECT_EQ(folder.read("source"), large);
}

TEST(Uuid, AForkedProcessDoesNotRepeatTheIdsOfItsParent) {
    const ScratchFolder folder;
    EXPECT_THAT(newUniqueId(), testing::MatchesRegex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"));
    if (fork() == 0) {
        folder.write("id", newUniqueId());
        _exit(0);
    }
    wait(nullptr);
    EXPECT_THAT(folder.read("id"), testing::AllOf(testing::SizeIs(36), testing::Ne(newUniqueId())));
}

}  // namespace
}  // namespace VandoralDataModel
