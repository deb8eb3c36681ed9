/*
 * Keeps a list of the living self-checks and runs one on request. Construction adds a check and
 * destruction removes it. During run, the derived test() reports through Assert, which gathers the
 * failures that run returns.
 */
#include <host/Base/UnitTest.h>

#include <utility>

namespace Pl {
namespace {

// Built on first use, so static checks in other source files can register at start-up in whatever
// order they are constructed.
std::vector<UnitTest*>& registry() {
    static std::vector<UnitTest*> checks;
    return checks;
}

}  // namespace

UnitTest::UnitTest(std::wstring tags, std::string name, std::string sourceFile, double expectedDuration,
                   std::string owner, std::vector<TestOption> options)
    : description_{std::move(tags),  std::move(name),  std::move(sourceFile),
                   expectedDuration, std::move(owner), std::move(options)} {
    registry().push_back(this);
}

UnitTest::~UnitTest() { std::erase(registry(), this); }

UnitTest* UnitTest::find(std::string_view name) {
    for (UnitTest* check : registry()) {
        if (check->description_.name == name) return check;
    }
    return nullptr;
}

std::vector<std::string> UnitTest::run() {
    // Without this, a second run would repeat the failures of the first.
    failures_.clear();
    test();
    return failures_;
}

void UnitTest::Assert(bool holds, const char* condition, const char* file, int line) {
    if (!holds) failures_.push_back(std::string(file) + ':' + std::to_string(line) + ": " + condition);
}

}  // namespace Pl
