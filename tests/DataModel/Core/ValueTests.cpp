/*
 * Feeds literal inputs to the small value types and the JSON text functions, and compares the
 * printed text or numeric code that comes back. Ids, versions, messages and enumeration names come
 * first, then the reading and writing of JSON, then the sharing of values between copies of
 * VandoralJson. Reading is checked along two routes: readPlainJson, which returns nothing for a
 * text it does not take, and JsonCpp, whose result is the reference. Expected results are mostly
 * whole printed texts, so a change of spacing, escaping or number format shows up here.
 */
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/PlainJson.h>
#include <Support/Projects.h>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace VandoralDataModel {
namespace {

using namespace Support;
using namespace std::string_literals;
using testing::ElementsAre;

TEST(Ids, AreLettersDigitsAndHyphensUpToTheLengthOfAUuid) {
    // The empty text counts as an id, and the form of a UUID is not asked for: "aZ-9" passes. The
    // limit lies between 36 characters, taken here, and 37, refused below.
    for (const std::string& text : {""s, "aZ-9"s, std::string(36, 'a')}) EXPECT_TRUE(VandoralUniqueId().setText(text));
    // The s suffix keeps the zero byte in "a\0"s, which is two characters long. As a plain literal
    // it would end at that byte and be the acceptable id "a".
    for (const std::string& text : {"a_b"s, "a b"s, "../a"s, "é"s, "a\0"s, std::string(37, 'a')}) {
        VandoralUniqueId id;
        // Comparing with a copy shows that a refused text leaves the id untouched, whatever a new
        // id holds.
        const VandoralUniqueId before = id;
        EXPECT_FALSE(id.setText(text)) << text;
        EXPECT_EQ(id, before);
    }
}

TEST(Versions, HaveExactlyThreePiecesThatBeginWithANumber) {
    const auto parsed = [](const char* text) {
        Version version;
        parseVersion(version, text);
        return std::vector{version.major, version.minor, version.patch};
    };
    // One dot after the third piece is tolerated, while two, as in "1.2.3.." below, make the text
    // fail.
    EXPECT_THAT(parsed("1.2.3."), ElementsAre(1, 2, 3));
    // Each piece is read as far as its number goes: the leading blank, the plus sign and the
    // trailing x do not count, which leaves 2, 3 and 4.
    EXPECT_THAT(parsed(" 2.+3.4x"), ElementsAre(2, 3, 4));
    EXPECT_THAT(parsed("1.-2.3"), ElementsAre(1, -2, 3));
    // 4294967296 is 2 to the power of 32 and would wrap to 0 in 32 bits, so it has to fail instead
    // of giving version 0.0.0.
    for (const char* text : {"", "14.160", "1.2.3.4", "1.2.3..", "a.b.c", "1..3", "4294967296.0.0"}) {
        EXPECT_THAT(parsed(text), ElementsAre(-1, -1, -1)) << text;
    }
}

TEST(Messages, AreFiledByTheCodeThatTheCallbackLeaves) {
    VandoralMessages messages;
    // The callback gets the message by reference before it is filed. "raised" comes in as the
    // warning 1001 and leaves as -9994, so it is printed among the errors, while add still returns
    // the 1001 it was given.
    messages.callback = [](VandoralMessage& message) {
        if (message.text == "raised") message.code = -9994;
    };
    // -9966 lies just past the last error code, -9967, so despite its sign it is filed as an info
    // and printed with a question mark for its name.
    messages.add(-9966, "odd");
    messages.add(1002, "say \"x\"");
    EXPECT_EQ(messages.add(1001, "raised"), 1001);
    messages.add(2, "newer");

    // The first two flags select errors and warnings, the third infos, and the fourth puts a line
    // break between messages in place of a comma. The raw literal shows that the quotes around x
    // are printed with backslashes.
    EXPECT_EQ(
        messages.toText(true, true, false, false),
        R"(VDM_MSG: [Error][PathNotFound:-9994]: raised, VDM_MSG: [Warning][VdlTextFileNotSaved:1002]: say \"x\")");
    EXPECT_EQ(messages.toText(false, false, true, true),
              "VDM_MSG: [Info][?:-9966]: odd\nVDM_MSG: [Info][HigherVersion:2]: newer");
}

TEST(Messages, NameEveryCodeAndTakeTheSeverityFromItsRange) {
    // The position of a name gives its code, counted up from -10000: PathNotFound at index 6 is
    // -9994, and InconsistentId, the last of 34, is -9967. A name inserted in the middle would
    // shift the expected code of those after it.
    const char* const errorNames[] = {"UnknownObject",         "UnknownPropertyType", "EmptyName",
                                      "PrimitiveTypeWithMode", "ReadingJson",         "JsonSyntax",
                                      "PathNotFound",          "CannotCreateDir",     "HigherVersion",
                                      "BadVersionFormat",      "NullObject",          "ReadingFile",
                                      "WritingFile",           "ReadingObject",       "PathNotDirectory",
                                      "CannotCreateFile",      "PathNotFile",         "CannotDeleteFile",
                                      "NameNotFound",          "NameNotUnique",       "CopyingFile",
                                      "RenamingFile",          "InvalidId",           "MoreThanOneObjectFound",
                                      "NotFullyLoaded",        "JsonValueOutOfRange", "JsonValueNotConvertibleToReal",
                                      "WritingJson",           "ObjectNotFound",      "EmptyPath",
                                      "EmptyVector",           "InvalidType",         "UndefinedId",
                                      "InconsistentId"};
    std::vector<std::pair<int, std::string>> expected;
    for (int code = -10000; const char* name : errorNames) {
        expected.emplace_back(code, std::string("[Error][") + name + ":" + std::to_string(code) + "]");
        ++code;
    }
    // These stand inside and just outside the ranges: 999 and 1003 enclose the warnings, -10001
    // and -9966 the errors. HigherVersion occurs twice, as the info 2 here and as the error -9992
    // above.
    const std::pair<int, const char*> others[] = {{-10001, "[Info][?:-10001]"},
                                                  {-9966, "[Info][?:-9966]"},
                                                  {0, "[Info][Ok:0]"},
                                                  {1, "[Info][OperationSuccessful:1]"},
                                                  {2, "[Info][HigherVersion:2]"},
                                                  {3, "[Info][FutureObjectLoaded:3]"},
                                                  {4, "[Info][?:4]"},
                                                  {999, "[Info][?:999]"},
                                                  {1000, "[Warning][ReadingFutureObject:1000]"},
                                                  {1001, "[Warning][ExternalFileNotFound:1001]"},
                                                  {1002, "[Warning][VdlTextFileNotSaved:1002]"},
                                                  {1003, "[Info][?:1003]"}};
    expected.insert(expected.end(), std::begin(others), std::end(others));

    VandoralMessages messages;
    for (const auto& [code, printed] : expected) {
        // Printing needs no list of messages: the severity and the name follow from the code
        // alone.
        EXPECT_EQ((VandoralMessage{code, "t", {}, {}}.toText()), "VDM_MSG: " + printed + ": t");
        messages.add(code, "t");
    }
    // The 34 named errors and the codes 1000 to 1002 leave nine infos, among them the unnamed
    // codes on either side of the ranges.
    EXPECT_EQ(messages.errors.size(), 34U);
    EXPECT_EQ(messages.warnings.size(), 3U);
    EXPECT_EQ(messages.infos.size(), 9U);
}

TEST(Messages, NothingMilderReplacesAnError) {
    // The second argument is the newer code. It gives way to an earlier error if it is milder
    // itself, but 3 replaces the warning 1000, so among milder codes the size of the number does
    // not decide. A newer 0 replaces nothing here.
    EXPECT_EQ(combineCodes(-10000, 1000), -10000);
    EXPECT_EQ(combineCodes(-10000, -9975), -9975);
    EXPECT_EQ(combineCodes(1000, 3), 3);
    EXPECT_EQ(combineCodes(1000, 0), 1000);
}

TEST(Enumerations, KeepUnknownNamesApartByTheirExactText) {
    PersistenceType value;
    // For a known name the part up to the double colon is dropped and the case of the letters is
    // ignored.
    EXPECT_TRUE(value.fromString("PersistenceType::TRANSIENT", false));
    EXPECT_EQ(value, PersistenceType::Transient);
    // The trailing blank makes the name unknown. With false as the second argument that is a
    // failure, and the value falls back to Persistent instead of staying Transient.
    EXPECT_FALSE(value.fromString("Transient ", false));
    EXPECT_EQ(value, PersistenceType::Persistent);

    std::vector<std::uint32_t> numbers;
    // With true, an unknown name is accepted and gets a number of its own. Here case and colons do
    // count: "Cached" and "cached" differ, and "a:b::c" is kept whole, so that what was read can
    // be written back unchanged.
    for (const char* name : {"Cached", "cached", "a:b", "a:b::c", "Cached"}) {
        EXPECT_TRUE(value.fromString(name, true));
        EXPECT_STREQ(value.toString(true), name);
        EXPECT_STREQ(value.toString(false), "");
        numbers.push_back(value.value());
    }
    // The later numbers are stated relative to the first, so the test does not depend on how many
    // unknown names were met before. The second "Cached" gets the number of the first again.
    EXPECT_THAT(numbers, ElementsAre(testing::Gt(1U), numbers[0] + 1, numbers[0] + 2, numbers[0] + 3, numbers[0]));
    // A number that was given to no name prints as an empty text.
    EXPECT_STREQ(PersistenceType(999U).toString(true), "");
}

TEST(JsonText, EscapesEveryControlByteAndCutsNothing) {
    EXPECT_EQ(quoteJsonString("a\"\\\b\t\n\f\r\v\0\x1f/é"s), R"("a\"\\\b\t\n\f\r\u000b\u0000\u001f/é")");
}

TEST(JsonText, WritesRealsExactlyAndNeverAsIntegers) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Seventeen significant digits bring a double back exactly, hence the long form of 0.1. A
    // whole number gets ".0" so that it is read back as a real. JSON has no notation for infinity
    // or NaN, so the first becomes the largest finite number and the second null.
    const std::pair<double, const char*> doubles[] = {{0.1, "0.10000000000000001"},
                                                      {3, "3.0"},
                                                      {-0.0, "-0.0"},
                                                      {1e20, "1e+20"},
                                                      {-kInfinity, "-1.7976931348623157e+308"},
                                                      {std::numeric_limits<double>::quiet_NaN(), "null"}};
    for (const auto& [value, text] : doubles) EXPECT_EQ(doubleToJsonText(value), text);
    // A float is written with nine digits, enough to bring it back, and an infinite one is cut to
    // the largest float, not the largest double.
    EXPECT_EQ(floatToJsonText(1e-5F), "9.99999975e-06");
    EXPECT_EQ(floatToJsonText(static_cast<float>(-kInfinity)), "-1.79769313e+308");
    // An infinity inside a VandoralJson has to come out as the free function writes it.
    EXPECT_EQ(VandoralJson(-kInfinity).toText(-1), "-1.7976931348623157e+308");
}

/// That many arrays inside one another, around a number.
std::string nestedArrays(int depth) {
    // A depth of 2 gives "[[1]]" and 0 gives a bare "1". The depth must not be negative, since the
    // cast would turn it into a huge count.
    const auto count = static_cast<std::size_t>(depth);
    return std::string(count, '[') + "1" + std::string(count, ']');
}

TEST(JsonText, TellsWhyATextCannotBeRead) {
    // The codes tell causes apart: a number that breaks off gives JsonValueOutOfRange, and a word
    // that is no JSON gives JsonSyntax.
    EXPECT_EQ(readJsonText("[1e]").code, -9975);
    EXPECT_EQ(readJsonText("word").code, -9995);
    // So many open brackets would exhaust the stack of a recursive reader without a limit on
    // depth; the answer has to be a plain syntax error.
    EXPECT_EQ(readJsonText(std::string(100'000, '[')).code, -9995);
    // JsonCpp, which reads a text with a comment, refuses deep nesting where the library's own reader does.
    EXPECT_EQ(readJsonText("// note\n" + nestedArrays(kMaxJsonDepth)).code, 0);
    EXPECT_EQ(readJsonText("// note\n" + nestedArrays(kMaxJsonDepth + 1)).code, -9995);
    EXPECT_EQ(readWholeJsonText("// note\n" + nestedArrays(kMaxJsonDepth + 1)).code, -9995);
    // A folder can be named but not read as a file, which gives the code ReadingFile.
    EXPECT_EQ(readJsonFile(ScratchFolder().path()).code, -9989);
    // The comment and the trailing comma are accepted and not written back. The argument 2 is the
    // depth of the outer braces, so the member stands behind three tabs.
    EXPECT_EQ(parseJsonText("{\"a\": 1, /* note */}").second.toText(2), "\t\t{\n\t\t\t\"a\" : 1\n\t\t}");
}

TEST(JsonText, ReadsPlainJsonIntoWhatJsonCppWouldGive) {
    // The long integers lie on both sides of the limits of signed and unsigned 64-bit numbers,
    // where the type of the value changes. The repeated key "a" comes in both orders, so that an
    // object is replaced by a number and a number by an object.
    const std::string read[] = {"0",
                                "-0",
                                "-1",
                                "9223372036854775807",
                                "9223372036854775808",
                                "-9223372036854775808",
                                "-9223372036854775809",
                                "18446744073709551615",
                                "18446744073709551616",
                                "123456789012345678901234567890",
                                "1.5",
                                "-0.0",
                                "1e5",
                                "1E-5",
                                "0.1e+2",
                                "1.7976931348623157e308",
                                "2.2250738585072014e-308",
                                "4.9e-324",
                                R"("")",
                                R"("a\"\\\/\b\f\n\r\tz")",
                                R"("\u0041\u00e9\u20ac\u0000\uffff")",
                                "\"é\x01\x7f\"",
                                R"({"b": 1, "a": [true, false, null, {}, []], "": {"x": "y"}})",
                                R"({"a": 1, "a": {"b": 2}})",
                                R"({"a": {"b": 2}, "a": 1})",
                                " \t\r\n[ 1 , [ ] , { } ] \n",
                                R"({"a\u0000b": "c\u0000"})",
                                nestedArrays(kMaxJsonDepth)};
    for (const std::string& text : read) {
        const std::optional<Json::Value> value = readPlainJson(text);
        // The value is dereferenced below, so the test has to stop here if there is none.
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_TRUE(haveSameText(*value, readByJsonCpp(text))) << text;
        // A signed and an unsigned integer can print alike, so the types are compared as well as
        // the texts.
        EXPECT_EQ(readJsonText(text).value.type(), value->type()) << text;
    }

    // Each is JSON to JsonCpp, or is refused by it, and either way it is for JsonCpp to judge.
    const std::string leftToJsonCpp[] = {"",
                                         " ",
                                         "01",
                                         "1.",
                                         ".5",
                                         "+1",
                                         "-",
                                         "1e",
                                         "1e400",
                                         "-1e400",
                                         "1e-400",
                                         "[1,]",
                                         R"({"a": 1,})",
                                         "[1] 2",
                                         "[1] // note",
                                         "/* note */ 1",
                                         "\xEF\xBB\xBF[1]",
                                         R"("\ud83d\ude00")",
                                         R"("\udc00")",
                                         R"("\x")",
                                         R"("\u12")",
                                         "NaN",
                                         "'a'",
                                         "[1 2]",
                                         R"({"a" 1})",
                                         R"({1: 2})",
                                         "tru",
                                         "\"open",
                                         "[",
                                         nestedArrays(kMaxJsonDepth + 1)};
    for (const std::string& text : leftToJsonCpp) EXPECT_FALSE(readPlainJson(text).has_value()) << text;
    // Being turned down by readPlainJson does not make a text invalid: readJsonText still reads
    // this one, with its trailing comma and its note, as [1].
    EXPECT_TRUE(haveSameText(readJsonText("[1,] // note").value, strictJson("[1]")));

    // Numbers of every form and size. Those that a double cannot hold but as zero, a denormal or an infinity go to
    // JsonCpp, which tells them apart.
    std::mt19937_64 random(17);
    // The first digit is 1 to 9, because a leading zero, as in "01", is not plain JSON. digits(3)
    // may give "407".
    const auto digits = [&](std::size_t count) {
        std::string text = std::to_string(1 + random() % 9);
        while (text.size() < count) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    int readPlainly = 0;
    for (int i = 0; i < 20'000; ++i) {
        // A number may come out as "-407.25e-12" or as a bare "0". With up to 24 digits and an
        // exponent of up to 329, some are too large or too small for a normal double.
        std::string number = (random() % 2 ? "-" : "") + (random() % 8 ? digits(1 + random() % 24) : "0");
        if (random() % 2) number += "." + digits(1 + random() % 20);
        if (random() % 2) number += (random() % 2 ? "e-" : "E+") + std::to_string(random() % 330);
        const Json::Value byJsonCpp = readByJsonCpp(number);
        if (const std::optional<Json::Value> value = readPlainJson(number)) {
            EXPECT_TRUE(haveSameText(*value, byJsonCpp)) << number;
            ++readPlainly;
        } else {
            // Zeros, denormals and infinities are not normal. A normal number that readPlainJson
            // turned down would fail here.
            EXPECT_FALSE(std::isnormal(byJsonCpp.asDouble())) << number;
        }
    }
    // More than three quarters must take the plain route, or the comparison with JsonCpp would
    // have covered too little.
    EXPECT_GT(readPlainly, 15'000);
}

/// A text of zero bytes, but where it is written, that takes memory only for the pages written.
class SparseText {
public:
    // The pages of an anonymous mapping read as zero until they are written. Writing the head and
    // the tail touches little more than the two ends, so a text of two gigabytes costs a few
    // pages.
    SparseText(std::string_view head, std::size_t zeros, std::string_view tail)
        : size_(head.size() + zeros + tail.size()),
          data_(static_cast<char*>(
              mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))) {
        EXPECT_NE(data_, MAP_FAILED);
        std::copy(head.begin(), head.end(), data_);
        std::copy(tail.begin(), tail.end(), data_ + size_ - tail.size());
    }
    // A copy would unmap the same range a second time.
    SparseText(const SparseText&) = delete;
    SparseText& operator=(const SparseText&) = delete;
    ~SparseText() { munmap(data_, size_); }

    // The view is valid as long as this object lives.
    std::string_view text() const { return {data_, size_}; }

private:
    // The size has to be declared before the pointer: members are initialized in the order of
    // their declaration, and the mapping is made with this size.
    std::size_t size_;
    char* data_;
};

// A value of JsonCpp throws on a longer text and cuts a longer key short, so that JsonCpp's reader, which is guarded,
// is to judge them. The sizes are those at which JsonCpp 1.9.5 was seen to do so.
TEST(JsonText, LeavesTextsAndKeysTooLongForAValueOfJsonCppToJsonCpp) {
    constexpr std::size_t kLongestText = 2'147'483'642;
    constexpr std::size_t kLongestKey = (std::size_t{1} << 30) - 1;
    // The text between the quotes is one byte longer than the limit, and so is the key below:
    // 1,073,741,824 bytes against 1,073,741,823.
    const SparseText text("\"", kLongestText + 1, "\"");
    const SparseText document(R"({"attributes": {"Data": ")", kLongestText + 1, R"("}})");
    const SparseText key("{\"", kLongestKey + 1, R"(": 1})");

    EXPECT_FALSE(readPlainJson(text.text()).has_value());
    EXPECT_FALSE(readPlainJson(key.text()).has_value());
    // Nor is a document taken whose value would fail only once it was read.
    std::vector<UnreadMember> unread;
    EXPECT_FALSE(readPlainDocument(document.text(), {"Data"}, unread).has_value());
    // A refused document must leave nothing in the list, since its entries would belong to a
    // document that was not taken.
    EXPECT_TRUE(unread.empty());
}

TEST(JsonValues, GrowWhereTheyAreAskedAndStayWhereTheyCannot) {
    VandoralJson object;
    // Asking a null value for a member makes it an object and adds that member as null, so a look
    // changes the value. Asking for index 2 makes an array of three nulls in the same way.
    EXPECT_TRUE(object["a"].isNull());
    EXPECT_TRUE(object.isMember("a"));
    VandoralJson array;
    EXPECT_TRUE(array[2U].isNull());
    EXPECT_EQ(array.size(), 3U);
    EXPECT_EQ(object.toText(-1) + array.toText(-1), R"({"a":null}[null,null,null])");

    VandoralJson text(Json::Value("x"));
    // A string can hold no members. Asking for one gives null, and the string has to stay as it
    // was.
    EXPECT_TRUE(text["a"].isNull() && text[0U].isNull());
    EXPECT_FALSE(text.isMember("a"));
    EXPECT_EQ(text.asString(), "x");
    EXPECT_EQ(VandoralJson(Json::Value(Json::arrayValue)).asString(), "");

    // Null counts as NaN without an error, which matches the writing of NaN as null.
    EXPECT_TRUE(std::isnan(jsonToDouble(Json::Value()).value));
    EXPECT_EQ(jsonToDouble(Json::Value()).code, 0);
    EXPECT_EQ(jsonToDouble(Json::Value(true)).value, 1.0);
    // A string is refused even if it spells a number. The result then carries 0 beside the code,
    // so the code has to be looked at to tell it from a real 0.
    for (const Json::Value& refused : {Json::Value("1.5"), Json::Value(Json::objectValue)}) {
        const Converted<float> real = jsonToFloat(refused);
        EXPECT_EQ(real.code, -9974);
        EXPECT_EQ(real.value, 0.0F);
    }
}

TEST(JsonValues, CopiesShareAValueButNoneOfItsChanges) {
    VandoralJson original(strictJson(R"({"a": [1, 2]})"));
    VandoralJson copy = original;
    // The change goes through the reference that value() returns, so the copy has to part from the
    // original before it is handed out.
    copy.value()["b"] = 1;
    Json::Value& handedOut = original.value();
    // This copy is made while a reference to the original is out. It may not share the value, or
    // the "c" written through that reference on the next line would appear in it too.
    const VandoralJson later = original;
    handedOut["c"] = 2;

    // What was handed out goes on changing its own value, whatever is assigned to that.
    VandoralJson assigned;
    Json::Value& held = assigned.value();
    // The assignment has to put the new content where the held reference points. The "d" written
    // through it then appears in this value and not in the one assigned from.
    assigned = later;
    held["d"] = 3;
    VandoralJson moved;
    Json::Value& kept = moved.value();
    moved = VandoralJson(strictJson("[true]"));
    kept.append(false);
    VandoralJson replaced = later;
    replaced = std::move(assigned);

    EXPECT_EQ(original.toText(-1), R"({"a":[1,2],"c":2})");
    EXPECT_EQ(copy.toText(-1), R"({"a":[1,2],"b":1})");
    EXPECT_EQ(later.toText(-1), R"({"a":[1,2]})");
    EXPECT_EQ(moved.toText(-1), "[true,false]");
    EXPECT_EQ(replaced.toText(-1), R"({"a":[1,2],"d":3})");
}

// Whether it has handed its value out or not, or not even read it yet, a value stays one valid value of its own through
// whatever the standard algorithms do with it, and a reference that it gave shows what is assigned to it.
TEST(JsonValues, HoldOneValueFromConstructionToDestructionThroughMovesAndAssignments) {
    // A value may still share its content, may have given out a reference that can change it, or
    // may be a text that is not parsed yet. Copying and moving have to give the same results from
    // each of these.
    enum class Start { NotHandedOut, HandedOut, Unread };
    // Assigns into the target and returns that same object, so that a call can stand where the
    // value itself is wanted. The reference that value() returns is dropped, since calling it is
    // what puts the value into the handed-out state.
    const auto holding = [](VandoralJson& target, const char* text, Start start) -> VandoralJson& {
        target = start == Start::Unread ? VandoralJson::unread(text) : VandoralJson(strictJson(text));
        if (start == Start::HandedOut) target.value();
        return target;
    };
    // Joins the compact texts, so that texts(a, b) gives "[2][1]" for the two values. It needs at
    // least one argument.
    const auto texts = [](const auto&... values) { return (values.toText(-1) + ...); };
    const std::pair<const char*, std::function<void(Start)>> operations[] = {
        {"swap",
         [&](Start start) {
             VandoralJson a;
             VandoralJson b;
             // std::swap builds a temporary by moving and then assigns twice to a value that was
             // just moved from, so such a value has to accept an assignment.
             std::swap(holding(a, "[1]", start), holding(b, "[2]", start));
             EXPECT_EQ(texts(a, b), "[2][1]");
         }},
        {"sort",
         [&](Start start) {
             const char* const unsorted[] = {"[3]", "[1]", "[2]"};
             std::vector<VandoralJson> values(std::size(unsorted));
             for (std::size_t i = 0; i < values.size(); ++i) holding(values[i], unsorted[i], start);
             std::sort(values.begin(), values.end(),
                       [](const VandoralJson& a, const VandoralJson& b) { return a.toText(-1) < b.toText(-1); });
             EXPECT_EQ(texts(values[0], values[1], values[2]), "[1][2][3]");
         }},
        {"assignment after a move",
         [&](Start start) {
             VandoralJson a;
             VandoralJson b(std::move(holding(a, "[1]", start)));
             // A value that was moved from is null, not just unspecified, and can be used again.
             // From here a becomes [1] by copy, null by the second move and [3] at last, while b
             // and c both end as [1].
             EXPECT_TRUE(a.isNull());
             a = b;
             VandoralJson c;
             holding(c, "[2]", start) = std::move(a);
             EXPECT_TRUE(a.isNull());
             a = VandoralJson(strictJson("[3]"));
             EXPECT_EQ(texts(a, b, c), "[3][1][1]");
         }},
        {"a reference held across assignments, beside a copy",
         [&](Start start) {
             VandoralJson x;
             // std::as_const picks the const form of value(), which gives a reference for reading.
             // It still has to follow what is assigned to x later.
             const Json::Value& held = std::as_const(holding(x, "[1]", start)).value();
             const VandoralJson copy = x;
             VandoralJson second;
             x = holding(second, "[2]", start);
             EXPECT_EQ(jsonToCompactText(held), "[2]");
             // The assigned text is unread, yet the reference held to x must show [3] at once,
             // while the copy made earlier keeps [1].
             x = VandoralJson::unread("[3]");
             EXPECT_EQ(jsonToCompactText(held) + texts(x, copy), "[3][3][1]");
         }},
        {"a reference held across assignments, alone",
         [&](Start start) {
             VandoralJson x;
             // Here no copy shares the value, so nothing but the reference itself stands against
             // replacing the content, and both moves have to write in place.
             const Json::Value& held = std::as_const(holding(x, "[1]", start)).value();
             VandoralJson second;
             x = std::move(holding(second, "[2]", start));
             x = VandoralJson(strictJson("[3]"));
             EXPECT_EQ(jsonToCompactText(held), "[3]");
         }},
        {"a reference held across a move and a swap",
         [&](Start start) {
             VandoralJson x;
             // The reference belongs to x and not to its content: it shows null once [1] has moved
             // away, then [2] after the swap, and the 3 appended through it lands in x.
             Json::Value& held = holding(x, "[1]", start).value();
             const VandoralJson moved = std::move(x);
             EXPECT_TRUE(held.isNull());
             VandoralJson other;
             std::swap(x, holding(other, "[2]", start));
             held.append(3);
             EXPECT_EQ(texts(x, moved, other), "[2,3][1]null");
         }},
    };
    const std::pair<const char*, Start> starts[] = {
        {"not handed out", Start::NotHandedOut}, {"handed out", Start::HandedOut}, {"unread", Start::Unread}};
    // Six operations from three starts make 18 runs, and the trace names the pair in which a check
    // fails.
    for (const auto& [startName, start] : starts) {
        for (const auto& [operation, check] : operations) {
            SCOPED_TRACE(testing::Message() << operation << ", " << startName);
            check(start);
        }
    }
}

// A comparison that took two values for the same where their texts differ would have a save write the wrong one.
TEST(JsonText, TellsApartValuesWhoseTextsDiffer) {
    const Json::Value value = strictJson(R"({"a": [1, 2.5, {"b": null, "c": "x"}], "d": 0.0})");
    // Each case starts from a fresh copy of the same value, so it differs from it by one change.
    const auto changed = [&](void (*change)(Json::Value&)) {
        Json::Value other = value;
        change(other);
        return other;
    };
    // Zero and negative zero are equal as numbers but print as 0.0 and -0.0. The case with another
    // key moves "x" from "c" to "e": removeMember puts the removed value where its second argument
    // points.
    const struct {
        const char* change;
        Json::Value other;
    } cases[] = {
        {"a negative zero", changed([](Json::Value& v) { v["d"] = -0.0; })},
        {"a string deep inside", changed([](Json::Value& v) { v["a"][2]["c"] = "y"; })},
        {"another key", changed([](Json::Value& v) { v["a"][2].removeMember("c", &v["a"][2]["e"]); })},
        {"an element more", changed([](Json::Value& v) { v["a"].append(3); })},
        {"a comment",
         changed([](Json::Value& v) { v["a"][1].setComment(std::string("// why"), Json::commentAfterOnSameLine); })},
    };
    EXPECT_TRUE(haveSameText(value, Json::Value(value)));
    for (const auto& [change, other] : cases) {
        // First the texts are shown to differ, so that the case proves something, then the
        // comparison has to notice it.
        EXPECT_NE(jsonToIndentedText(value, 1), jsonToIndentedText(other, 1)) << change;
        EXPECT_FALSE(haveSameText(value, other)) << change;
    }
}

TEST(JsonText, IgnoresTheLocaleOfTheHostAndLeavesItAsItWas) {
    // Under this locale a stream would print 1.5 as 1,5 and 1234567 as 1.234.567, neither of which
    // is the same number in JSON.
    struct DecimalComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes over the facet and deletes it with its last copy.
    const std::locale host(std::locale::classic(), new DecimalComma);
    const std::locale before = std::locale::global(host);
    const auto [parsed, json] = parseJsonText("[0.002, 1.5, 1234567]");
    const std::string text = json.toText(-1);
    // Setting the old locale returns the one in force until now, which shows whether the reading
    // and writing left it alone. It comes before the checks, so that they print under the usual
    // locale.
    const std::locale after = std::locale::global(before);

    EXPECT_TRUE(parsed);
    EXPECT_EQ(text, "[0.002,1.5,1234567]");
    EXPECT_TRUE(after == host);
}

}  // namespace
}  // namespace VandoralDataModel
