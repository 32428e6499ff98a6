// The service operations against the loopback reporting service: the fields each one sends, how
// each handles its reply, and the exact log lines.
#include <gtest/gtest.h>

#include <set>

#include "bugreporter/service/QuorvelAPIServices.h"
#include "bugreporter/service/QuorvelStorageKeys.h"
#include "bugreporter/service/QuorvelUtils.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "tests/bugreporter/service/QuorvelNetworkTestSupport.h"

namespace {

using lumaro::testing::LoopbackReply;
using lumaro::testing::LoopbackRequest;
using quorvel::QuorvelAPIServices;
using quorvel::QuorvelForm;
using quorvel::QuorvelStorageKeys;

// Collects the names of a recorded request's multipart parts. A request without parts yields the
// empty set, so a comparison with a non-empty set fails when no multipart body was sent.
std::set<std::string> fieldNames(const LoopbackRequest& request) {
    std::set<std::string> names;
    if (request.parts) {
        for (const auto& part : *request.parts) {
            names.insert(part.name);
        }
    }
    return names;
}

class QuorvelAPIServicesTests : public quorvel_test::LoopbackFixture {
protected:
    // Every test starts with logging on, typeMultiple at "1" and a stored application record whose
    // id is "101". That record is where the "101" expected in applicationsid fields below comes
    // from.
    void SetUp() override {
        LoopbackFixture::SetUp();
        services = QuorvelAPIServices::sharedInstance();
        defaults().setBool(QuorvelStorageKeys::logEnabled, true);
        // The value "1" lets session requests through; the gating test switches to "24", under
        // which start and end send nothing.
        defaults().setString(QuorvelStorageKeys::typeMultiple, "1");
        services->storage()->storeApplicationRecord({ { "application_id", "101" }, { "quorvel_type", "1" } });
    }

    // Waits until the shared client has no request in flight (its completions have all run).
    void settle() {
        // A false from waitUntil becomes a failed expectation, and the test then carries on with
        // whatever was recorded.
        EXPECT_TRUE(quorvel_test::waitUntil(
            [] { return quorvel::QuorvelNetworkManager::sharedInstance()->networkRequestNumber() == 0; }));
    }
    std::optional<std::string> sessionId() { return defaults().stringForKey(QuorvelStorageKeys::sessionId); }
    // Fails if the peer recorded nothing, then returns the last request it recorded.
    LoopbackRequest lastRequest() {
        EXPECT_GT(peer->requestCount(), 0u);
        return peer->requests().back();
    }

    std::shared_ptr<QuorvelAPIServices> services;
};

TEST_F(QuorvelAPIServicesTests, MatchKeysSendsItsFieldsAndReportsErrorValueOrNothing) {
    std::vector<QuorvelAPIServices::MatchKeysResult> results;
    auto completion = [&](QuorvelAPIServices::MatchKeysResult result) {
        results.push_back(std::move(result));
    };

    // No reply is enqueued here, so this first call gets the peer's default answer; each enqueued
    // reply below is used for one request.
    services->matchKeys("app-key-1", completion);  // the service's own reply
    settle();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].success);
    // The success side holds a variant. Here it is the parsed JSON reply, whose
    // response_data.application_id matches the stored record's "101".
    const auto* reply = std::get_if<platform::Json::Value>(&*results[0].success);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at("response_data").at("application_id"), "101");
    const auto request = lastRequest();
    EXPECT_EQ(fieldNames(request), (std::set<std::string> { "appkey", "method", "bundleid" }));
    EXPECT_EQ(request.field("appkey"), "app-key-1");
    EXPECT_EQ(request.field("method"), "matchKeys");
    EXPECT_EQ(request.field("bundleid"), platform::Bundle::main()->bundleIdentifier().value_or(""));

    // A 500 whose body has an error field yields a failure carrying that field's text as
    // localizedDescription, with no success value.
    peer->enqueueReply(LoopbackReply::json(500, R"({"error":"down"})"));
    services->matchKeys("k", completion);
    settle();
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[1].failure);
    EXPECT_EQ(results[1].failure->localizedDescription, "down");
    EXPECT_FALSE(results[1].success);

    peer->enqueueReply(LoopbackReply::json(404, "{}"));  // neither result nor error: nothing is called
    services->matchKeys("k", completion);
    settle();
    // The count staying at 2 shows the completion was not called at all for a 404 with an empty
    // object.
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(QuorvelAPIServicesTests, StartSessionSendsTheDeviceAndPlaceAndStoresTheIdentifier) {
    auto profile = platform::DeviceProfile::current();
    // The profile is overridden so each device field sent has a known value. The language field
    // takes "fr" from the first preferred language "fr-CA", and phonecarrier takes the name in the
    // telephony entry.
    profile.preferredLanguages = { "fr-CA", "en-US" };
    profile.deviceName = "Office iPad";
    profile.systemVersion = "17.0";
    profile.telephonyServices = { { "serviceSubscriberCellularProvider", "CTRadioAccessTechnologyLTE",
                                    std::string("Carrier One") } };
    platform::DeviceProfile::setCurrent(profile);

    // The place has a city, no state, a country, latitude 45.75 and no longitude. As the expected
    // fields show, the missing state goes out as "" and the missing longitude as "0.0".
    services->startSession({ "Lyon", std::nullopt, "France", 45.75, std::nullopt });
    settle();
    const auto request = lastRequest();
    EXPECT_EQ(fieldNames(request),
              (std::set<std::string> { "applicationsid", "uuid", "os", "language", "appversion", "phonename",
                                       "devicemodel", "phonecarrier", "method", "systemversion", "country",
                                       "city", "state", "latitude", "longitude" }));
    // The device's identifier for the application's vendor.
    const auto vendor = platform::VendorIdentifier::current();
    ASSERT_TRUE(vendor);
    // Both phonename and devicemodel carry the device name under this profile. appversion is
    // compared with what the utilities report rather than a fixed text.
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "applicationsid", "101" },
        { "uuid", vendor->uuidString() },
        { "os", "ios" },
        { "language", "fr" },
        { "phonename", "Office iPad" },
        { "devicemodel", "Office iPad" },
        { "phonecarrier", "Carrier One" },
        { "method", "startSession" },
        { "systemversion", "17.0" },
        { "country", "France" },
        { "city", "Lyon" },
        { "state", "" },
        { "latitude", "45.75" },
        { "longitude", "0.0" },
        { "appversion", quorvel::QuorvelUtils::sharedInstance()->applicationVersion() },
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(request.field(name), value) << name;
    }
    EXPECT_EQ(request.part("city")->contentType, "text/plain");
    // The session identifier from the default startSession reply ends up stored under sessionId.
    EXPECT_EQ(sessionId(), "session-1");
}

TEST_F(QuorvelAPIServicesTests, SessionRepliesAndTheirLogLines) {
    struct Case {
        const char* what;
        bool start;
        std::optional<std::string> storedBefore;
        LoopbackReply reply;
        std::optional<std::string> storedAfter;
        std::string log;
    };
    // In storedAfter, "" means the key holds the empty string and nullopt means it was removed. A
    // start reply with success but no text session_id stores "", while a refusal, an array or a
    // server error leaves the key as it was and logs. An accepted end removes the key. A success
    // given as the text "true" leaves the identifier and logs an empty message.
    const std::vector<Case> cases = {
        { "start without response_data", true, "old", LoopbackReply::json(200, R"({"success":true})"), "",
          "" },
        { "start with a numeric session_id", true, "old",
          LoopbackReply::json(200, R"({"success":1,"response_data":{"session_id":7}})"), "", "" },
        { "start refused", true, "old",
          LoopbackReply::json(200, R"({"success":false,"msg":"Unknown application"})"), "old",
          "QUORVEL-API-ERROR : Unknown application\n" },
        { "start answered with an array", true, "old", LoopbackReply::json(200, R"([{"success":true}])"),
          "old", "QUORVEL-API-ERROR : Something wrong in startSession JSON\n" },
        { "start with a server error", true, std::nullopt, LoopbackReply::json(500, R"({"error":"busy"})"),
          std::nullopt, "QUORVEL-API-ERROR : busy\n" },
        { "end accepted", false, "s-9", LoopbackReply::json(200, R"({"success":true})"), std::nullopt, "" },
        { "end with success \"true\" as text", false, "s-9",
          LoopbackReply::json(200, R"({"success":"true"})"), "s-9", "QUORVEL-API-ERROR : \n" },
        { "end answered with neither result nor error", false, "s-9", LoopbackReply::json(404, ""), "s-9",
          "QUORVEL-API-ERROR : Something wrong in endSession  JSON\n" },
    };
    for (const auto& c : cases) {
        if (c.storedBefore) {
            defaults().setString(QuorvelStorageKeys::sessionId, *c.storedBefore);
        } else {
            defaults().removeObject(QuorvelStorageKeys::sessionId);
        }
        peer->enqueueReply(c.reply);
        // The capture collects standard output only while it lives, so each case compares just its
        // own log lines.
        platform::OutputCapture capture;
        if (c.start) {
            services->startSession({});
        } else {
            services->endSession();
        }
        settle();
        EXPECT_EQ(sessionId(), c.storedAfter) << c.what;
        EXPECT_EQ(capture.standardOutput(), c.log) << c.what;
        if (!c.start) {
            // An end request carries only sessionid and method, with sessionid set to the
            // identifier stored before the call.
            EXPECT_EQ(fieldNames(lastRequest()), (std::set<std::string> { "sessionid", "method" })) << c.what;
            EXPECT_EQ(lastRequest().field("sessionid"), c.storedBefore.value_or("")) << c.what;
        }
    }
}

TEST_F(QuorvelAPIServicesTests, SessionsAreSentOnlyWhileTheirKindIsEnabled) {
    // With "24" neither session call sends anything. The stored "kept" therefore survives, and the
    // single recorded request is the event.
    defaults().setString(QuorvelStorageKeys::typeMultiple, "24");
    defaults().setString(QuorvelStorageKeys::sessionId, "kept");
    services->startSession({});
    services->endSession();
    services->sendEvent("after", "gate");  // not gated; settle() waits for every request made
    settle();
    ASSERT_EQ(peer->requestCount(), 1u);
    EXPECT_EQ(lastRequest().field("method"), "event");
    EXPECT_EQ(sessionId(), "kept");
}

TEST_F(QuorvelAPIServicesTests, ALateEndSessionReplyRemovesTheNewerIdentifier) {
    LoopbackReply slowEnd = LoopbackReply::json(200, R"({"success":true})");
    // The end reply is held back half a second, so the start reply, enqueued second, arrives first
    // and stores "newer". The end's completion then runs and removes whatever identifier is stored
    // at that moment, leaving none.
    slowEnd.delaySeconds = 0.5;
    peer->enqueueReply(slowEnd);
    peer->enqueueReply(
        LoopbackReply::json(200, R"({"success":true,"response_data":{"session_id":"newer"}})"));
    defaults().setString(QuorvelStorageKeys::sessionId, "older");

    services->endSession();
    // Waiting until the end request reaches the peer before starting ensures the end takes the
    // first, delayed reply.
    ASSERT_TRUE(quorvel_test::waitUntil([&] { return peer->requestCount() == 1; }));
    services->startSession({});
    ASSERT_TRUE(quorvel_test::waitUntil([&] { return sessionId() == "newer"; }));
    settle();
    EXPECT_FALSE(sessionId());
}

TEST_F(QuorvelAPIServicesTests, EventsNeedARecordAndLogTheirReplies) {
    // One log line per event, in order. The default reply logs "Event added.", and success false
    // with no msg or with a numeric msg logs an empty message. A 404 with an empty body logs the
    // unreadable-JSON line.
    platform::OutputCapture capture;
    services->sendEvent("level", "3");
    settle();
    auto request = lastRequest();
    EXPECT_EQ(fieldNames(request), (std::set<std::string> { "applicationsid", "name", "value", "method" }));
    EXPECT_EQ(request.field("applicationsid"), "101");
    EXPECT_EQ(request.field("name"), "level");
    EXPECT_EQ(request.field("value"), "3");
    EXPECT_EQ(request.field("method"), "event");

    peer->enqueueReply(LoopbackReply::json(200, R"({"success":false})"));
    services->sendEvent("level", "4");
    settle();
    peer->enqueueReply(LoopbackReply::json(200, R"({"success":false,"msg":12})"));
    services->sendEvent("level", "5");
    settle();
    peer->enqueueReply(LoopbackReply::json(404, ""));
    services->sendEvent("level", "6");
    settle();

    // Without validAppKey, sendEvent logs that no session is active and sends nothing, which the
    // count of 4 requests for 5 calls confirms.
    defaults().removeObject(QuorvelStorageKeys::validAppKey);
    services->sendEvent("level", "7");
    settle();
    EXPECT_EQ(peer->requestCount(), 4u);
    EXPECT_EQ(capture.standardOutput(),
              "QUORVEL-API-SUCCESS : Event added.\n"
              "QUORVEL-API-ERROR : \n"
              "QUORVEL-API-ERROR : \n"
              "QUORVEL-API-ERROR : Something wrong in event JSON\n"
              "QUORVEL-API-ERROR: NO QUORVEL SESSION ACTIVE\n");

    // With logging off nothing is printed.
    defaults().setBool(QuorvelStorageKeys::logEnabled, false);
    capture.clear();
    services->sendEvent("level", "8");
    settle();
    EXPECT_EQ(capture.standardOutput(), "");
}

TEST_F(QuorvelAPIServicesTests, ACrashReportIsRemovedOnlyAfterASuccessfulUpload) {
    // The empty image text makes the image go out as a plain text part with no filename, as the
    // checks at the end show.
    const quorvel::QuorvelCrashReport report {
        { "applicationsid", "101" },
        { "description", "MenuViewController" },
        { "bugtypes", "crashed" },
        { "method", "addIssue" },
        { "image", "" },
    };
    // The report stored under crashFlag is what pendingCrashReport reads back before each upload.
    defaults().set(QuorvelStorageKeys::crashFlag, platform::PlistValue(report));
    // Each upload sends the stored report as text parts and hands the reply to callCrashAPI, which
    // decides whether the stored report is removed.
    auto upload = [&] {
        auto stored = services->storage()->pendingCrashReport();
        ASSERT_TRUE(stored);
        services->networkManager()->request(
            "", QuorvelAPIServices::formDataParts(*stored),
            quorvel::QuorvelParameterEncoding::multipartFormData,
            [this](const quorvel::QuorvelReplyResult& result, const std::optional<platform::Error>& error,
                   int) { services->callCrashAPI(result, error); });
        settle();
    };
    platform::OutputCapture capture;
    // A refusal and then an array reply both leave the report stored. Only the third upload,
    // answered by the peer's default success, removes it and logs "Issue added successfully".
    peer->enqueueReply(LoopbackReply::json(200, R"({"success":false,"msg":"Unknown application"})"));
    upload();
    EXPECT_TRUE(services->storage()->pendingCrashReport());
    peer->enqueueReply(LoopbackReply::json(200, "[]"));
    upload();
    EXPECT_TRUE(services->storage()->pendingCrashReport());
    upload();  // the service's own reply
    EXPECT_FALSE(services->storage()->pendingCrashReport());
    EXPECT_EQ(capture.standardOutput(),
              "QUORVEL-API-ERROR : Unknown application\n"
              "QUORVEL-API-ERROR : Something wrong in callCrashAPI JSON\n"
              "QUORVEL-API-SUCCESS : Issue added successfully\n");

    const auto request = lastRequest();
    EXPECT_EQ(fieldNames(request),
              (std::set<std::string> { "applicationsid", "description", "bugtypes", "method", "image" }));
    ASSERT_TRUE(request.part("image"));
    EXPECT_EQ(request.part("image")->contentType, "text/plain");
    EXPECT_FALSE(request.part("image")->filename);
    EXPECT_EQ(request.field("image"), "");
}

TEST_F(QuorvelAPIServicesTests, AUserReportCallsOnSuccessOrOnErrorExactlyOnce) {
    // Arbitrary bytes that must reach the peer unchanged as the image part's content.
    const platform::Data video { 0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p', 'q', 't', '\r', '\n' };
    // The form sets applicationsid as the JSON number 101 and image as raw Data. The isVideo text
    // decides how that data is labelled and named.
    auto form = [&](const std::string& isVideo) {
        QuorvelForm value;
        value.set("applicationsid", platform::Json::Value(101));
        value.set("description", std::string("Cards do not flip"));
        value.set("isVideo", isVideo);
        value.set("method", std::string("addIssue"));
        value.set("image", video);
        return value;
    };
    struct Case {
        const char* what;
        std::optional<LoopbackReply> reply;
        std::string isVideo;
        std::optional<std::string> error;  // none: onSuccess
        std::string log;
    };
    // error holds the message expected at onError, or nullopt where onSuccess is expected. An
    // array reply reports unreadableReplyMessage, a server error passes its error field on, and a
    // success without msg logs an empty message.
    const std::vector<Case> cases = {
        { "video accepted", std::nullopt, "1", std::nullopt,
          "QUORVEL-API-SUCCESS : Issue added successfully\n" },
        { "image accepted, no msg", LoopbackReply::json(200, R"({"success":true})"), "0", std::nullopt,
          "QUORVEL-API-SUCCESS : \n" },
        { "refused", LoopbackReply::json(200, R"({"success":false,"msg":"Too large"})"), "0", "Too large",
          "QUORVEL-API-ERROR : Too large\n" },
        { "an array", LoopbackReply::json(200, R"([{"success":true}])"), "0",
          QuorvelAPIServices::unreadableReplyMessage(),
          "QUORVEL-API-ERROR : Something wrong in addissue JSON\n" },
        { "a server error", LoopbackReply::json(503, R"({"error":"try later"})"), "0", "try later",
          "QUORVEL-API-ERROR : try later\n" },
    };
    for (const auto& c : cases) {
        if (c.reply) {
            peer->enqueueReply(*c.reply);
        }
        int successes = 0;
        std::vector<std::string> errors;
        platform::OutputCapture capture;
        services->addIssue(
            form(c.isVideo), [&](const std::string& message) { errors.push_back(message); },
            [&] { ++successes; });
        settle();
        // Running the main loop 20 ms longer gives a second, late callback the chance to arrive,
        // so the exactly-one check below is meaningful.
        platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_EQ(successes + errors.size(), 1u) << c.what;
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u) << c.what;
            EXPECT_EQ(errors[0], *c.error) << c.what;
        } else {
            EXPECT_EQ(successes, 1) << c.what;
        }
        EXPECT_EQ(capture.standardOutput(), c.log) << c.what;

        const auto request = lastRequest();
        const auto* image = request.part("image");
        ASSERT_TRUE(image) << c.what << ": " << request.multipartError;
        EXPECT_EQ(image->content, std::string(video.begin(), video.end())) << c.what;
        // With isVideo "1" the part is expected as video/quicktime, named video_ and ending .mov;
        // otherwise it is image/jpeg, named image_ and ending .jpg. rfind(prefix, 0) == 0 tests
        // that the name starts with the prefix.
        const bool isVideo = c.isVideo == "1";
        EXPECT_EQ(image->contentType, isVideo ? "video/quicktime" : "image/jpeg") << c.what;
        ASSERT_TRUE(image->filename) << c.what;
        const std::string prefix = isVideo ? "video_" : "image_";
        const std::string suffix = isVideo ? ".mov" : ".jpg";
        EXPECT_EQ(image->filename->rfind(prefix, 0), 0u) << *image->filename;
        EXPECT_EQ(image->filename->substr(image->filename->size() - suffix.size()), suffix)
            << *image->filename;
        // The JSON number 101 set in the form is sent as the text "101".
        EXPECT_EQ(request.field("applicationsid"), "101") << c.what;
    }
}

TEST_F(QuorvelAPIServicesTests, TheApplicationIdFollowsOneRuleInEveryOperation) {
    struct Case {
        const char* record;
        const char* sessionText;  // startSession and event
        // None: no field (a crash report leaves out what is no identifier; a user's report leaves
        // out only a missing one).
        std::optional<std::string> crashText;
        std::optional<std::string> userReportText;
    };
    // Each row is one stored record. Session and event requests send a string or number identifier
    // as its text, for example 4.5 as "4.5", and anything else as "". The crash report leaves the
    // field out unless crashReportApplicationId yields a text. The user's report sends "" for true
    // or null but omits the field when the key is absent.
    const Case cases[] = {
        { R"({"application_id": "A-17"})", "A-17", "A-17", "A-17" },
        { R"({"application_id": 101})", "101", "101", "101" },
        { R"({"application_id": 4.5})", "4.5", "4.5", "4.5" },
        { R"({"application_id": true})", "", std::nullopt, "" },
        { R"({"application_id": null})", "", std::nullopt, "" },
        { R"({})", "", std::nullopt, std::nullopt },
    };
    const platform::OutputCapture capture;  // the service refuses identifiers it does not know
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // The record is rebuilt from JSON so that non-text identifier values reach the services
        // unchanged.
        const auto record = platform::Json::Value::parse(c.record).get<quorvel::QuorvelApplicationRecord>();
        services->storage()->storeApplicationRecord(record);
        services->startSession({});
        settle();
        EXPECT_EQ(lastRequest().field("applicationsid"), c.sessionText);
        services->sendEvent("name", "value");
        settle();
        EXPECT_EQ(lastRequest().field("applicationsid"), c.sessionText);

        // A crash report stores the identifier's text; a user's report carries the record's value.
        quorvel::QuorvelCrashReport crash { { "method", "addIssue" } };
        // Fills applicationsid only when crashReportApplicationId returns a value, which per the
        // table happens for string and number identifiers.
        if (auto id = quorvel::crashReportApplicationId(services->storage()->applicationRecord())) {
            crash["applicationsid"] = *id;
        }
        services->networkManager()->request("", QuorvelAPIServices::formDataParts(crash),
                                            quorvel::QuorvelParameterEncoding::multipartFormData, {});
        settle();
        EXPECT_EQ(lastRequest().field("applicationsid"), c.crashText);

        QuorvelForm form;
        // The record's value goes into the form as it is, so an absent key means no applicationsid
        // part at all.
        if (const auto found = record.find("application_id"); found != record.end()) {
            form.set("applicationsid", found->second);
        }
        form.set("method", std::string("addIssue"));
        // Empty callbacks, since only the sent field is checked here.
        services->addIssue(form, {}, {});
        settle();
        EXPECT_EQ(lastRequest().field("applicationsid"), c.userReportText);
    }
}

TEST_F(QuorvelAPIServicesTests, AUserReportThatCannotBeSentReportsTheTransportError) {
    // Pointing the service at an endpoint that refuses connections makes addIssue fail in
    // transport instead of with a reply. That failure still reaches onError exactly once, with
    // this connection message, and onSuccess is never called.
    quorvel::QuorvelSDK::setEndPoint("http://127.0.0.1:1/x", "k", {});
    std::vector<std::string> errors;
    int successes = 0;
    QuorvelForm form;
    form.set("method", std::string("addIssue"));
    services->addIssue(
        form, [&](const std::string& message) { errors.push_back(message); }, [&] { ++successes; });
    settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Could not connect to the server.");
    EXPECT_EQ(successes, 0);
}

TEST(QuorvelPartBuildingTests, FileAndTextPartsOfAReport) {
    QuorvelForm form;
    form.set("description", std::string("text"));
    form.set("count", platform::Json::Value(3));
    form.set("flag", platform::Json::Value(true));
    form.set("image", std::shared_ptr<platform::Image>());  // no image: a file part without data
    form.set("file", platform::Data { 1, 2 });

    // issueFormDataParts keeps the form's order. A string stays text and the number 3 becomes "3",
    // while true becomes "". A null image becomes an image/jpeg part with no data, and the Data
    // value becomes a file part whose name starts with image_.
    const auto parts = QuorvelAPIServices::issueFormDataParts(form);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0], (quorvel::QuorvelPartRecord { "description", "text/plain", std::nullopt,
                                                      std::string("text") }));
    EXPECT_EQ(parts[1].data, quorvel::QuorvelPartRecord::Content(std::string("3")));
    EXPECT_EQ(parts[2].data, quorvel::QuorvelPartRecord::Content(std::string("")));
    EXPECT_EQ(parts[3].contentType, "image/jpeg");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(parts[3].data));
    EXPECT_EQ(parts[4].data, quorvel::QuorvelPartRecord::Content(platform::Data { 1, 2 }));
    EXPECT_EQ(parts[4].filename->rfind("image_", 0), 0u);

    // Text parts only: a file value becomes the empty text.
    const auto texts = QuorvelAPIServices::formDataParts(form);
    // Index 4 is the Data value, now a text/plain part with empty text and no filename.
    EXPECT_EQ(texts[4], (quorvel::QuorvelPartRecord { "file", "text/plain", std::nullopt, std::string("") }));
}

}  // namespace
