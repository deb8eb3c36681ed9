#include <Support/Child.h>
#include <Support/HostLocale.h>
#include <Support/Projects.h>

#include <json/reader.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <locale>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A host that has made a locale of its own the global one, in C++ and in C, and formats its numbers with it while the
// library saves and loads projects in other threads. The projects must not notice, and neither must the host.

namespace VandoralDataModel {
namespace {

using namespace Support;
using namespace std::chrono_literals;
using Study = ProblemDefinitionStudySimulation;

/// What the host itself makes of 1.5, through a stream of C++ and through the C library.
struct HostFormats {
    std::string stream;
    std::string c;
};

HostFormats hostFormatsOfOneAndAHalf() {
    std::ostringstream stream;
    stream << 1.5;
    char c[16];
    std::snprintf(c, sizeof c, "%.1f", 1.5);
    return {stream.str(), c};
}

struct Force {
    std::string name;
    double magnitude;

    auto operator<=>(const Force&) const = default;
};

std::set<Force> forcesOf(ProjectSimulation& project) {
    std::set<Force> forces;
    auto& loads = dynamic_cast<Study&>(project.getProblemDefinitionStudies()[0]).getLoads();
    for (std::size_t i = 0; i < loads.size(); ++i) {
        const auto& load = dynamic_cast<ForceLoad&>(loads[i]);
        forces.insert({load.getName(), load.getMagnitude()});
    }
    return forces;
}

// Under a decimal comma, a point may group thousands ("1.234" is 1234) or fail to ("1234.5" is no number at all).
const std::set<Force> kForces = {{"Bolt \xF0\x9F\x94\xA9", 1.234}, {"Grouped", 1234.5}, {"Small", 0.002}};

std::unique_ptr<ProjectSimulation> projectWithForces() {
    auto project = std::make_unique<ProjectSimulation>();
    Study study;
    for (const Force& force : kForces) {
        ForceLoad load;
        load.setName(force.name);
        load.setMagnitude(force.magnitude);
        study.getLoads().addCopyOfNew(load);
    }
    project->getProblemDefinitionStudies().addCopy(study);
    return project;
}

/// Saved by the library, then given what its own reader leaves to JsonCpp: a comment at the top of each document, and
/// the bolt written as an escaped surrogate pair, as Python's `json.dumps` writes it.
void saveAndEditByHand(const ScratchFolder& folder, StorageMode mode) {
    ASSERT_TRUE(saves(*projectWithForces(), folder, mode));
    for (const std::string& name : folder.names()) {
        if (!name.ends_with(".json")) continue;
        std::string text = folder.read(name);
        if (const auto bolt = text.find("\xF0\x9F\x94\xA9"); bolt != std::string::npos) {
            text.replace(bolt, 4, "\\ud83d\\udd29");
        }
        folder.write(name, "// Edited by hand.\n" + text);
    }
    ProjectSimulation reopened;
    ASSERT_TRUE(loads(reopened, folder));
    ASSERT_EQ(forcesOf(reopened), kForces);
}

TEST(HostLocale, ThreadsThatLoadReadTheirNumbersWhileTheHostFormatsItsOwnWithItsLocale) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    const std::optional<std::locale> host = localeNamed(kDecimalComma);
    if (!host) return;
    const ScratchFolder folders[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        saveAndEditByHand(folders[i], kBothModes[i % 2]);
    }
    if (HasFatalFailure()) return;

    runInChild(
        [&] {
            std::locale::global(*host);
            const HostFormats expected = hostFormatsOfOneAndAHalf();
            std::atomic<int> wrongLoads = 0;
            std::atomic<int> running = kThreads;
            int wrongFormats = 0;
            int formats = 0;
            {
                std::vector<std::jthread> threads;
                for (const ScratchFolder& folder : folders) {
                    threads.emplace_back([&] {
                        for (int round = 0; round < kRounds; ++round) {
                            ProjectSimulation project;
                            VandoralMessages messages;
                            if (!loadProjectFromPath(project, folder.path(), messages) || !messages.errors.empty() ||
                                forcesOf(project) != kForces) {
                                ++wrongLoads;
                            }
                        }
                        --running;
                    });
                }
                while (running > 0) {
                    const HostFormats formatted = hostFormatsOfOneAndAHalf();
                    if (formatted.stream != "1,5" || formatted.c != "1,5") ++wrongFormats;
                    ++formats;
                }
            }
            const bool kept = std::locale() == *host && hostFormatsOfOneAndAHalf().c == expected.c;
            std::cerr << wrongLoads << " of " << kThreads * kRounds << " loads wrong, " << wrongFormats << " of "
                      << formats << " numbers of the host formatted otherwise; its locale "
                      << (kept ? "kept" : "changed") << '\n';
            return expected.stream == "1,5" && expected.c == "1,5" && wrongLoads == 0 && wrongFormats == 0 && kept;
        },
        120s);
}

/// The code and the value that JsonCpp gives on its own, under the locale in which it is right.
JsonReadResult readByJsonCppAlone(std::string_view text) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    JsonReadResult result;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &result.value, &errors)) {
            result.code = jsonParseErrorCode(errors);
        }
    } catch (const Json::Exception&) {
        result.code = MessageCode::JsonSyntax;
    }
    return result;
}

TEST(HostLocale, DocumentsForJsonCppReadUnderAnyLocaleAsItReadsThemUnderTheClassicOne) {
    // Each goes into a document with a comment, which takes it past the library's own reader.
    const std::string pieces[] = {
        // Numbers that JsonCpp reads, or refuses, as reals; and some that it reads as integers.
        "1.234", "-1234.5", "0.002", "-0.0", "1.5e3", "1E-3", "12345678901234567890.5", "1.7976931348623157e308",
        "4.9e-324", "2e-324", "1e400", "-1e400", "1.", "-.5", "01.5", "1.e5", "+1.5", "+15", "+", "-", "1e", "1e+",
        "-e5", "-1.e", "18446744073709551616", "-9223372036854775809", "007",
        // Where one number ends and the next token begins.
        "1.5.3", "1.5-3", "5+1.5", "+-2e3", "5..", "1.5e3e", "1e5.5", "1.5,2.5", "[1.5,-2.5e-3]",
        "{\"a\":1.5,\"a\":2.5}", "1.5 // 2.5", "1.5, // \r 2.5", "1.5 // \r\n, 2.5", "/* 1.5 */ 2.5",
        "/* 1.5 * / */ 2.5", "/ 1.5", "1.5 /x 2.5",
        // Numbers in texts, and texts after escaped quotation marks and surrogates.
        R"("1.5")", R"("\" 1.5")", R"("\\", 1.5)", R"("\ud83d\udd29", 2.5)", R"("\ud83d", 2.5)", R"("1.5)", "tru 1.5",
        "null, 1.5]"};
    std::vector<std::string> texts;
    for (const std::string& piece : pieces) {
        texts.push_back("// c\n[" + piece + "]");
        texts.push_back("/* c */ {\"v\": " + piece + "}\n");
        // JsonCpp counts the places of its values from after a byte order mark, and reads no further than the root.
        texts.push_back("\xEF\xBB\xBF/* c */ " + piece);
    }
    runUnderEachHostLocale([&] {
        std::vector<JsonReadResult> results;
        for (const std::string& text : texts) results.push_back(readJsonText(text));
        std::locale::global(std::locale::classic());
        bool same = true;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const JsonReadResult expected = readByJsonCppAlone(texts[i]);
            // Also what it read of a text that it refused.
            if (results[i].code == expected.code && haveSameText(results[i].value, expected.value)) continue;
            std::cerr << texts[i] << ": code " << results[i].code << " for " << expected.code << ", "
                      << jsonToCompactText(results[i].value) << " for " << jsonToCompactText(expected.value) << '\n';
            same = false;
        }
        return same;
    });
}

TEST(HostLocale, ASaveAndTheTextOfAValueWriteNumbersAsUnderTheClassicLocaleWhateverTheHostsDecimalMark) {
    const std::unique_ptr<ProjectSimulation> project = projectWithForces();
    Json::Value value;
    value["scale"] = 1.5;
    value["steps"].append(0.25);
    value["steps"].append(-1234567.5);
    value["steps"].append(1e-300);
    auto& group = append<ApplicationData>(project->getApplicationData(), "group");
    append<ApplicationDataItem>(group.getData(), "item").setValue(VandoralJson(value));
    for (const char* name : kHostLocales) {
        for (const StorageMode mode : kBothModes) {
            SCOPED_TRACE(name + std::string(mode == StorageMode::OneFile ? " in one file" : " in separate files"));
            const std::optional<std::locale> host = localeNamed(name);
            if (!host) break;
            const ScratchFolder saved;
            runInChild(
                [&] {
                    std::locale::global(*host);
                    VandoralMessages messages;
                    const bool isSaved = saveProject(*project, saved.path(), messages, mode) && messages.errors.empty();
                    const std::string text = VandoralJson(Json::Value(-1.5)).asString();
                    if (text != "-1.5") std::cerr << "-1.5 has the text " << text << '\n';
                    return isSaved && text == "-1.5";
                },
                60s);

            const ScratchFolder expected;
            ASSERT_TRUE(saves(*project, expected, mode));
            FolderComparison comparison;
            EXPECT_TRUE(compareFolders(comparison, saved.path(), expected.path()));
            ASSERT_EQ(saved.names(), expected.names());
            // Byte for byte, too; the texts would fill the screen.
            for (const std::string& file : expected.names()) {
                EXPECT_TRUE(saved.read(file) == expected.read(file)) << file;
            }
        }
    }
}

}  // namespace
}  // namespace VandoralDataModel
