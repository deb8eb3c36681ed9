#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Pl {

namespace Test {
/// What the host's own test runner hands to the helpers it calls. Nothing here needs its contents.
class TestContext;
}  // namespace Test

struct TestOption {
    std::string name;
    std::string value;
};

/// A self-check. It is known to the host for as long as it exists, and runs only when the host asks.
class UnitTest {
public:
    struct Description {
        std::wstring tags;
        std::string name;
        std::string sourceFile;
        /// In seconds; 0 when not known.
        double expectedDuration = 0.0;
        std::string owner;
        std::vector<TestOption> options;
    };

    UnitTest(std::wstring tags, std::string name, std::string sourceFile, double expectedDuration, std::string owner,
             std::vector<TestOption> options);
    UnitTest(const UnitTest&) = delete;
    UnitTest& operator=(const UnitTest&) = delete;
    virtual ~UnitTest();

    /// Null when no loaded library has a check of that name.
    static UnitTest* find(std::string_view name);

    const Description& description() const { return description_; }

    /// Runs the check. Gives "file:line: condition" for each assertion that failed, so nothing when it passed.
    std::vector<std::string> run();

protected:
    virtual void test() = 0;

    /// Records a failure unless `holds`; the check goes on.
    void Assert(bool holds, const char* condition, const char* file, int line);

private:
    Description description_;
    std::vector<std::string> failures_;
};

}  // namespace Pl
