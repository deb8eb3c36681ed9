/*
 * Checks paths, text conversion, file access, folder stamps and new ids, using real files in
 * scratch folders where files are involved. Extra processes are started where one cannot show the
 * effect: to swap a link while it is being read, to run with a system call refused, and to draw an
 * id after a fork. unexpectedReadsIn returns its findings as text, so that it serves both in the
 * test process and in a child. It needs the links that its calling test creates first.
 */
#include <DataModel/Core/FileNames.h>
#include <DataModel/Platform/Beneath.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Stamps.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Platform/Uuid.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <Support/Child.h>
#include <Support/ScratchFolder.h>

#include <gmock/gmock.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <sstream>
#include <variant>

namespace VandoralDataModel {
namespace {

using Support::runInChild;
using Support::ScratchFolder;
using testing::ElementsAre;

TEST(Paths, SplitAtTheLastSeparatorAndAtTheFirstAndLastDot) {
    // Joins the parts in the order folder, stem, first part, extension, so that an empty one shows
    // as nothing between two bars.
    const auto parts = [](const char* path) {
        const PathParts split = splitPath(path);
        return split.folder + "|" + split.stem + "|" + split.firstPart + "|" + split.extension;
    };
    // Both separators count, and the last one ends the folder. The stem runs to the last dot and
    // the first part to the first. Dots in the folder do not count, as the next line shows.
    EXPECT_EQ(parts(R"(C:\p/abc.relationships.json)"), R"(C:\p/|abc.relationships|abc|.json)");
    EXPECT_EQ(parts(R"(a.b\y)"), R"(a.b\|y|y|)");
    EXPECT_EQ(parts("dir/.hidden"), "dir/|||.hidden");
    EXPECT_EQ(parts(R"(C:\p\)"), R"(C:\p\|||)");
    EXPECT_EQ(parts(""), "|||");
}

TEST(Paths, GainABackslashOnlyWhereASeparatorIsMissing) {
    EXPECT_EQ(joinPath("p", "a"), R"(p\a)");
    // A separator that is there is kept as it is, and an empty folder gets none, since "\a" would
    // be another path.
    EXPECT_EQ(joinPath("p/", "a"), "p/a");
    EXPECT_EQ(joinPath("", "a"), "a");
    EXPECT_EQ(stripTrailingSeparators(R"(out\\/)"), "out");
    EXPECT_EQ(stripTrailingSeparators("/"), "");
}

TEST(Text, ConvertsAllOfUnicodeAndMarksWhatIsNot) {
    EXPECT_EQ(utf8ToWide("a\xC3\xA9\xF0\x9F\x94\xA9"), L"a\u00E9\U0001F529");
    EXPECT_EQ(wideToUtf8(L"a\u00E9\U0001F529"), "a\xC3\xA9\xF0\x9F\x94\xA9");
    // C3 opens a sequence of two bytes that z does not continue, so it alone is replaced and z is
    // kept. FF occurs nowhere in UTF-8. The test below shows that lowering leaves É as it is.
    EXPECT_EQ(utf8ToWide("\xC3z\xFF"), L"\uFFFDz\uFFFD");
    EXPECT_EQ(toLowerCase("MeshField\xC3\x89"), "meshfield\xC3\x89");
}

TEST(Text, EmptyAffixesAndSearchTextsMatchNothing) {
    // This differs from the standard library, where an empty prefix matches.
    EXPECT_FALSE(startsWith("a", "") || endsWith("a", ""));
    EXPECT_EQ(replaceAll("abc", "", "x"), "");
    // What was put in is not searched again, or replacing "a" with "aa" would not end.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");

    std::string text = "a\nb";
    // In place, an empty search text leaves the text as it is, whereas replaceAll above returns an
    // empty one.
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
    // With a separator at its end the name asks for a folder, and this is a file. For the same
    // reason no folder can be created there.
    EXPECT_FALSE(pathExists(nested + "a.json\\"));
    EXPECT_FALSE(createFolder(nested + "a.json"));
}

TEST(Files, CopyNeverHarmsTheSourceOrAnExistingTarget) {
    const ScratchFolder folder;
    const std::string large(300'000, 'x');
    folder.write("source", large);
    folder.write("sub/target", "old");
    // Opening a pipe that has no writer would block, so the copy has to refuse it without waiting.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), S_IRWXU), 0);

    // Both names lead to the same file. Emptying the target before reading would destroy the
    // source.
    EXPECT_TRUE(copyFile(folder / "source", folder / "sub/../source"));
    for (const char* unreadable : {"missing", "sub", "pipe"}) {
        EXPECT_FALSE(copyFile(folder / unreadable, folder / "sub/target")) << unreadable;
    }
    // A folder as the target receives the file under its own name. The list of names below also
    // shows that no temporary file is left behind.
    EXPECT_TRUE(copyFile(folder / "source", folder / "sub"));

    EXPECT_THAT(folder.names("sub"), ElementsAre("source", "target"));
    EXPECT_EQ(folder.read("sub/target"), "old");
    EXPECT_EQ(folder.read("sub/source"), large);
    EXPECT_EQ(folder.read("source"), large);
}

/// Has the system refuse the call that opens beneath a folder, as one that lacks it does, for the rest of the process.
bool refuseOpeningBeneath() {
    // The filter loads the number of the system call. For openat2 it goes on to the next
    // instruction and returns ENOSYS; for others it skips that one and allows the call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{.len = std::size(filter), .filter = filter};
    // The first call has to come before the second, since the kernel otherwise lets no
    // unprivileged process install a filter.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

/// What reading each of the names of `folder` within its folder gives, where that is not what the name says, one line
/// each; and the same while a link is swapped between a file within and one elsewhere.
std::string unexpectedReadsIn(const ScratchFolder& folder, const std::string& elsewhere) {
    const std::string within = folder / "f/";
    const std::error_code leadsOut = linkLeadsOut();
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
    // Each name is paired with the content or the error it must give. A link to itself counts as
    // leading out, while one to a missing file outside is reported as missing.
    const std::pair<const char*, std::variant<std::string, std::error_code>> cases[] = {
        {"plain", "plain"},
        {"relative", "plain"},
        {"chain", "plain"},
        {"absolute", "plain"},
        {"upAndBackIn", "plain"},
        {"toSubfolder", "deep"},
        {"throughSubfolderAndUp", "plain"},
        {"out", leadsOut},
        {"absoluteOut", leadsOut},
        {"outFromSubfolder", leadsOut},
        {"toTheFolderAbove", leadsOut},
        {"circle", leadsOut},
        {"outToNothing", missing},
        {"missing", missing},
        {"sub", std::make_error_code(std::errc::is_a_directory)},
    };
    std::ostringstream unexpected;
    for (const auto& [name, expected] : cases) {
        std::error_code failure;
        const std::optional<std::string> read = readFile(within + name, Reach::WithinItsFolder, &failure);
        const bool isExpected =
            read ? std::holds_alternative<std::string>(expected) && *read == std::get<0>(expected)
                 : std::holds_alternative<std::error_code>(expected) && failure == std::get<1>(expected);
        if (!isExpected) unexpected << name << ": " << read.value_or(failure.message()) << '\n';
    }

    const pid_t swapper = fork();
    if (swapper == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        for (bool toWithin = false; std::chrono::steady_clock::now() < end; toWithin = !toWithin) {
            // symlink cannot replace an existing name, so the link is made under a spare name and
            // renamed over the old one. The reader finds one link or the other at any moment.
            if (symlink(toWithin ? "sub/deep" : elsewhere.c_str(), (within + "spare").c_str()) != 0 ||
                rename((within + "spare").c_str(), (within + "swapped").c_str()) != 0) {
                _exit(1);
            }
        }
        // _exit runs no destructors, so the child does not tear down the scratch folder that its
        // parent still uses.
        _exit(0);
    }
    int readWithin = 0;
    // waitpid gives 0 as long as the child runs, so the reading goes on until the swapping ends.
    for (int status = 0; waitpid(swapper, &status, WNOHANG) == 0;) {
        const std::optional<std::string> read = readFile(within + "swapped", Reach::WithinItsFolder);
        // A failed read is expected while the link leads out. Any text but "deep" came from
        // elsewhere.
        if (read && read != "deep") unexpected << "swapped: " << *read << '\n';
        readWithin += read == "deep" ? 1 : 0;
    }
    // Without one successful read, the loop would have shown nothing about the swapping.
    if (readWithin == 0) unexpected << "swapped: never read within\n";
    return unexpected.str();
}

// A file of a project folder is read through links that stay within the folder, however they are written, and never
// through one that leads out at any step, whether the system opens beneath a folder itself or not.
TEST(Files, AreReadWithinTheirFolderAtEveryStepOfTheWay) {
    const ScratchFolder folder;
    folder.write("elsewhere", "secret");
    folder.write("f/plain", "plain");
    folder.write("f/sub/deep", "deep");
    const std::string within = folder / "f/";
    const std::pair<const char*, std::string> links[] = {
        {"relative", "plain"},          {"chain", "relative"},
        {"absolute", within + "plain"}, {"upAndBackIn", "../f/plain"},
        {"toSubfolder", "sub/deep"},    {"throughSubfolderAndUp", "sub/../plain"},
        {"out", "../elsewhere"},        {"absoluteOut", folder / "elsewhere"},
        {"sub/up", "../../elsewhere"},  {"outFromSubfolder", "sub/up"},
        {"toTheFolderAbove", ".."},     {"circle", "circle"},
        {"outToNothing", "../nothing"}, {"swapped", "sub/deep"},
    };
    // A relative target is stored as written and counts from the folder of the link: "sub/up"
    // climbs two levels from f/sub.
    for (const auto& [name, target] : links) std::filesystem::create_symlink(target, within + name);

    EXPECT_EQ(unexpectedReadsIn(folder, folder / "elsewhere"), "");
    // The filter cannot be taken off again, so the second round runs in a child, which prints its
    // findings because its own checks would not reach this process.
    runInChild(
        [&] {
            const std::string unexpected = refuseOpeningBeneath() ? unexpectedReadsIn(folder, folder / "elsewhere")
                                                                  : "cannot refuse the opening beneath a folder";
            std::cerr << unexpected;
            return unexpected.empty();
        },
        std::chrono::seconds(20));
}

/// What tells another's save in a folder looks at every name that a save or a load may take for the project's, and at
/// no other.
TEST(Files, AFolderStampCountsTheNamesOfProjectsAlone) {
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string other = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    for (const std::string& name :
         {documentFileName(id), relationshipsFileName(id), LinkFileName{id, other}.text(), binaryFileName(id),
          textDumpName(binaryFileName(id)), dataFileStem(id), dataFileStem(id) + ".png", dataFileStem(id) + ".JSON",
          std::string(kProjectFileName), std::string("PROJECT.JSON"), std::string(kMappingFileName),
          std::string(SaveJournal::kFileName), StagedFile::temporaryPathOf(documentFileName(id)),
          std::string("incoming.vandoral-tmp"), std::string("x.FILE")}) {
        // Endings match in either case, as ".JSON" and "x.FILE" show, and what follows the stem of
        // a data file may vary.
        EXPECT_TRUE(mayBeProjectEntry(name)) << name;
    }
    for (const char* name : {OpenFolder::kQueueFileName, "notes.txt", "thesis.docx", "results.bin", "a.filename",
                             ".file", "file.txt", "file", "README", "json", "data.json.bak"}) {
        EXPECT_FALSE(mayBeProjectEntry(name)) << name;
    }

    const ScratchFolder folder;
    folder.write(documentFileName(id), "{}");
    folder.write("notes.txt", "mine");
    const std::optional<std::uint64_t> before = entriesStampOf(folder.path());
    ASSERT_TRUE(before);
    const FolderEntries entries = listFolderEntries(folder.path());
    EXPECT_EQ(entries.stamp, before);
    EXPECT_EQ(entries.names, listFolderNames(folder.path()));
    // The stamp is the sum of the marks, so the order in which the folder is listed does not
    // matter.
    EXPECT_EQ(std::accumulate(entries.marks.begin(), entries.marks.end(), std::uint64_t{0}), *before);
    EXPECT_EQ(entryMarkOf(folder.path(), documentFileName(id)) + entryMarkOf(folder.path(), "notes.txt"), *before);

    folder.write("notes.txt", "mine, longer");
    folder.write("thesis.docx", "mine too");
    // Neither a changed nor an added foreign file moves the stamp, so foreign names add nothing
    // that varies.
    EXPECT_EQ(entriesStampOf(folder.path()), before);
    // The same text in a new file, which may well get the number of the one that it replaces.
    folder.write("staged", "{}");
    ASSERT_EQ(std::rename((folder / "staged").c_str(), (folder / documentFileName(id)).c_str()), 0);
    // Name, length and content are the same as before, so the stamp has to rest on more than these
    // to notice the replacement.
    EXPECT_NE(entriesStampOf(folder.path()), before);
    // A folder that cannot be listed gives no stamp, which is different from a stamp of 0.
    EXPECT_EQ(entriesStampOf(folder / "missing"), std::nullopt);
}

TEST(Uuid, AForkedProcessDoesNotRepeatTheIdsOfItsParent) {
    const ScratchFolder folder;
    // An id is drawn before the fork, so that whatever state the generator keeps exists by then
    // and is copied into the child.
    EXPECT_THAT(newUniqueId(), testing::MatchesRegex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"));
    if (fork() == 0) {
        folder.write("id", newUniqueId());
        _exit(0);
    }
    wait(nullptr);
    // This is the first id that the parent draws after the fork. From a state that was merely
    // copied, it would equal the one the child wrote.
    EXPECT_THAT(folder.read("id"), testing::AllOf(testing::SizeIs(36), testing::Ne(newUniqueId())));
}

}  // namespace
}  // namespace VandoralDataModel
