/*
 * Tests how the storage service keeps its application record, pending crash report and boolean
 * flags in the user-defaults store that the fixture clears before and after each test. A record is
 * written as pretty-printed JSON data under validAppKey and read back through applicationRecord().
 * Any stored value that is not a readable JSON object reads as none and prints nothing. A record
 * that cannot be encoded leaves the earlier value in place and prints a line only while logEnabled
 * is set. crashReportApplicationId turns a string or number id into text and leaves out every
 * other kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bugreporter/service/QuorvelCrashReport.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelStorageService.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "tests/bugreporter/service/QuorvelTestFixture.h"

namespace {

using platform::Data;
using platform::Json;
using platform::PlistValue;
using quorvel::QuorvelApplicationRecord;
using quorvel::QuorvelStorageKeys;
using quorvel::QuorvelStorageService;

// Copies the characters one by one into Data with no terminator, so bytes("null") is four bytes.
Data bytes(std::string_view text) {
    return Data(text.begin(), text.end());
}

// The tests only pass JSON text that parses, so the result of read() is taken directly.
QuorvelApplicationRecord record(std::string_view jsonText) {
    return Json::read(jsonText).value().get<QuorvelApplicationRecord>();
}

// Adds nothing to the fixture; each test starts with the framework's keys removed and reaches the
// store through defaults().
class QuorvelStorageServiceTest : public quorvel_test::QuorvelTestFixture {};

// The record holds a string, an integer, a real, a boolean, a null and a nested mixed array, so
// the equality checks cover every JSON kind.
TEST_F(QuorvelStorageServiceTest, RecordRoundTripsAsPrettyJsonData) {
    auto original = record(R"({"application_id": "42", "quorvel_type": "23", "count": 7, "ratio": 0.5,
        "active": true, "missing": null, "nested": {"list": [1, "two", false]}})");
    auto service = QuorvelStorageService::sharedInstance();
    service->storeApplicationRecord(original);

    // The stored bytes must equal the pretty-printed encoding of the same record exactly, so
    // compact or reordered output would fail here.
    auto stored = defaults().dataForKey(QuorvelStorageKeys::validAppKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, Json::prettyData(Json::Value(original)).value());

    // Reading back must give an equal record, including the null member.
    auto readBack = service->applicationRecord();
    ASSERT_TRUE(readBack);
    EXPECT_EQ(*readBack, original);
}

TEST_F(QuorvelStorageServiceTest, UnreadableRecordReadsAsNoneWithoutALogLine) {
    struct Case {
        const char* name;
        std::optional<PlistValue> stored;
    };
    // The wrong shapes are non-data property-list values, data that does not parse, JSON that
    // parses but is not an object, and text that is not UTF-8.
    const std::vector<Case> cases = {
        { "nothing stored", std::nullopt },
        { "a string instead of data", PlistValue("{\"application_id\": \"42\"}") },
        { "a dictionary instead of data",
          PlistValue(platform::PlistDictionary { { "application_id", "42" } }) },
        { "data that is not JSON", PlistValue(bytes("{\"application_id\": ")) },
        { "empty data", PlistValue(Data {}) },
        { "a JSON array", PlistValue(bytes("[{\"application_id\": \"42\"}]")) },
        { "a JSON string", PlistValue(bytes("\"42\"")) },
        { "JSON null", PlistValue(bytes("null")) },
        { "text that is not UTF-8", PlistValue(bytes("{\"a\": \"\xff\"}")) },
    };
    // Logging is on: a read must stay silent even so.
    defaults().setBool(QuorvelStorageKeys::logEnabled, true);
    // All cases share one store, so each one either overwrites or removes the key to keep the
    // previous case from leaking in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            defaults().set(QuorvelStorageKeys::validAppKey, *c.stored);
        } else {
            defaults().removeObject(QuorvelStorageKeys::validAppKey);
        }
        // The capture starts after the write, so only output from the read is checked.
        platform::OutputCapture capture;
        EXPECT_FALSE(QuorvelStorageService::sharedInstance()->applicationRecord());
        EXPECT_EQ(capture.standardOutput(), "");
        EXPECT_EQ(capture.logMessages(), "");
    }
}

TEST_F(QuorvelStorageServiceTest, RecordThatCannotBeWrittenLeavesTheStoreAndLogsOnlyWhenEnabled) {
    auto good = record(R"({"application_id": "42"})");
    auto service = QuorvelStorageService::sharedInstance();
    // The good record is stored first, so the final check proves that the failed writes neither
    // replaced nor removed it.
    service->storeApplicationRecord(good);

    // The value is not valid UTF-8, which is what makes encoding the record fail.
    QuorvelApplicationRecord bad { { "application_id", std::string("\xff\xfe") } };
    {
        // logEnabled was removed by the fixture, so an absent flag must count as off and this
        // attempt must print nothing.
        platform::OutputCapture capture;
        service->storeApplicationRecord(bad);
        EXPECT_EQ(capture.standardOutput(), "");
    }
    defaults().setBool(QuorvelStorageKeys::logEnabled, true);
    {
        platform::OutputCapture capture;
        service->storeApplicationRecord(bad);
        auto out = capture.standardOutput();
        // Only the shape of the line is checked: it is non-empty and ends in a newline.
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(out.back(), '\n');
    }
    EXPECT_EQ(service->applicationRecord(), good);
}

// Only a dictionary under crashFlag counts as a pending report; nothing stored, an array or a
// string all read as none.
TEST_F(QuorvelStorageServiceTest, PendingCrashReportIsADictionaryOrNothing) {
    auto service = QuorvelStorageService::sharedInstance();
    EXPECT_FALSE(service->pendingCrashReport());

    defaults().set(QuorvelStorageKeys::crashFlag, PlistValue(platform::PlistArray { "addIssue", "crashed" }));
    EXPECT_FALSE(service->pendingCrashReport());

    defaults().set(QuorvelStorageKeys::crashFlag, PlistValue("addIssue"));
    EXPECT_FALSE(service->pendingCrashReport());

    // The dictionary that was stored must come back equal.
    quorvel::QuorvelCrashReport report { { "method", "addIssue" }, { "bugtypes", "crashed" } };
    defaults().set(QuorvelStorageKeys::crashFlag, PlistValue(report));
    EXPECT_EQ(service->pendingCrashReport(), report);
}

// A plain test with no fixture, because crashReportApplicationId only looks at the record it is
// given. Strings are kept as they are (even empty) and integers and reals become decimal text, up
// to the largest unsigned 64-bit value. A null, boolean, array or object, a missing key, or no
// record at all gives none.
TEST(QuorvelCrashReportTest, ApplicationIdBecomesTextOrIsLeftOut) {
    struct Case {
        const char* recordJson;  // null: no record at all
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        { nullptr, std::nullopt },
        { R"({})", std::nullopt },
        { R"({"application_id": "A-17"})", "A-17" },
        { R"({"application_id": ""})", "" },
        { R"({"application_id": 42})", "42" },
        { R"({"application_id": -7})", "-7" },
        { R"({"application_id": 18446744073709551615})", "18446744073709551615" },
        { R"({"application_id": 4.5})", "4.5" },
        { R"({"application_id": null})", std::nullopt },
        { R"({"application_id": true})", std::nullopt },
        { R"({"application_id": [42]})", std::nullopt },
        { R"({"application_id": {"id": 42}})", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordJson ? c.recordJson : "no record");
        // The record stays empty for the nullptr case.
        std::optional<QuorvelApplicationRecord> stored;
        if (c.recordJson) {
            stored = record(c.recordJson);
        }
        EXPECT_EQ(quorvel::crashReportApplicationId(stored), c.expected);
    }
}

// Because the id is null, no "applicationsid" member is added and the report holds only "method".
// It must still store and read back unchanged.
TEST_F(QuorvelStorageServiceTest, CrashReportWithTheConvertedIdAlwaysStores) {
    // A record holding null under "application_id": the report still becomes a property list.
    auto stored = record(R"({"application_id": null, "quorvel_type": "1"})");
    quorvel::QuorvelCrashReport report { { "method", "addIssue" } };
    if (auto id = quorvel::crashReportApplicationId(stored)) {
        report["applicationsid"] = *id;
    }
    defaults().set(QuorvelStorageKeys::crashFlag, PlistValue(report));
    // The synchronize() call must report success before the value is read back through the
    // service.
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(QuorvelStorageService::sharedInstance()->pendingCrashReport(), report);
}

// The fixture removed each of these keys, so every read hits an absent value and must give false.
TEST_F(QuorvelStorageServiceTest, BooleanKeysNeverWrittenReadAsFalse) {
    for (const char* key : { QuorvelStorageKeys::logEnabled, QuorvelStorageKeys::showTutorial,
                             QuorvelStorageKeys::screenCapture, QuorvelStorageKeys::shakeDeviceCaptureScreen,
                             QuorvelStorageKeys::appInstall, QuorvelStorageKeys::screenRecordingOn }) {
        EXPECT_FALSE(defaults().boolForKey(key)) << key;
    }
}

}  // namespace
