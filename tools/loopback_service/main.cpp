// loopback_service: the reporting web service on 127.0.0.1, for trying the application against it.
// It answers the service's five operations, checks the "API-KEY" header, and keeps every request it
// receives (and each report with its image or video) in a folder private to the user, printing a line
// per request. The key's value is neither printed nor kept.
//
//   loopback_service [--port N] [--https] [--api-key KEY] [--store DIR]
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tools/loopback_service/LoopbackReportStore.h"
#include "tools/loopback_service/LoopbackService.h"
#include "tools/loopback_service/TestCertificates.h"

namespace {

using lumaro::testing::LoopbackReply;
using lumaro::testing::LoopbackReportStore;
using lumaro::testing::LoopbackRequest;
using lumaro::testing::LoopbackService;
using lumaro::testing::TestCertificates;

// keyGiven only changes the startup message. An empty store means a new folder is made under /tmp.
struct Arguments {
    int port { 8089 };
    bool https { false };
    std::string apiKey { "loopback-api-key" };
    bool keyGiven { false };
    std::filesystem::path store;
};

void printUsage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: loopback_service [--port N] [--https] [--api-key KEY] [--store DIR]\n"
        "  --port N       port on 127.0.0.1 (default 8089; 0 picks a free one)\n"
        "  --https        serve HTTPS with a certificate authority made at start\n"
        "  --api-key KEY  the API-KEY header value the service accepts (default loopback-api-key)\n"
        "  --store DIR    where received requests and reports are kept (default: a new folder under /tmp)\n");
}

// Each option that takes a value consumes the next argument through ++i; when no argument follows,
// it falls through to the unknown-option branch. A repeated option takes its last value. Returns
// nullopt on error, so main exits with 2; --help exits with 0 at once.
std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--https") {
            arguments.https = true;
        } else if (option == "--port" && hasValue) {
            char* end = nullptr;
            errno = 0;
            // The end check rejects trailing text such as "80x", and the range check keeps the
            // value within what the uint16_t port later holds.
            const long port = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || *end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "loopback_service: not a port: %s\n", argv[i]);
                return std::nullopt;
            }
            arguments.port = static_cast<int>(port);
        } else if (option == "--api-key" && hasValue) {
            arguments.apiKey = argv[++i];
            arguments.keyGiven = true;
        } else if (option == "--store" && hasValue) {
            arguments.store = argv[++i];
        } else if (option == "--help" || option == "-h") {
            printUsage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "loopback_service: unknown option or missing value: %s\n", argv[i]);
            printUsage(stderr);
            return std::nullopt;
        }
    }
    return arguments;
}

// mkdtemp replaces the trailing XXXXXX in place with unique characters and creates the folder with
// mode 0700; the changed string is the returned path.
std::filesystem::path newStoreFolder() {
    std::string pattern = "/tmp/lumaro-loopback-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder under /tmp");
    }
    return pattern;
}

// localtime_r is used because the observer calls this from several connection threads at once.
std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// The reply's message, for the request line printed.
std::string replyMessage(const LoopbackReply& reply) {
    // Finds the first literal "msg":" with no spaces, skips its 7 characters and stops at the next
    // quote; for example, {"code":0,"msg":"ok"} gives "ok". Without a closing quote, the length is
    // huge and substr stops at the end of the body.
    const auto key = reply.body.find("\"msg\":\"");
    if (key == std::string::npos) {
        return {};
    }
    const auto start = key + 7;
    return reply.body.substr(start, reply.body.find('"', start) - start);
}

}  // namespace

// Exits with 2 for bad arguments, 1 when an exception escapes setup, and 0 after a stop signal.
int main(int argc, char** argv) {
    auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        return 2;
    }

    // Interruption is awaited below by sigwait; every thread started from here on inherits the mask.
    // A shell may start the program with interruption ignored; sigwait needs the signals delivered.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before the service starts its threads so that they inherit it. SIGINT and
    // SIGTERM then stay pending until sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a socket the client has closed fail with an error instead
    // of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const auto storeFolder = arguments->store.empty() ? newStoreFolder() : arguments->store;
        LoopbackReportStore store(storeFolder);

        LoopbackService::Options options;
        options.port = static_cast<std::uint16_t>(arguments->port);
        options.apiKey = arguments->apiKey;
        std::optional<TestCertificates> certificates;
        if (arguments->https) {
            const auto tlsFolder = storeFolder / "tls";
            std::filesystem::create_directories(tlsFolder);
            // owner_all with replace leaves the folder that holds the private keys at mode 0700.
            std::filesystem::permissions(tlsFolder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            certificates = TestCertificates::create(tlsFolder);
            options.certificateFile = certificates->server().certificateFile;
            options.keyFile = certificates->server().keyFile;
        }
        // Throws when the port or the TLS files cannot be used, which ends the program with 1.
        // With --port 0, endpointURL reports the port actually chosen.
        auto service = LoopbackService::start(options);

        // Serializes the printed lines from concurrent connection threads; saving happens outside
        // the lock. The store is declared before the service, so it outlives the service that
        // calls into it.
        std::mutex printing;
        service->setObserver([&](const LoopbackRequest& request, const LoopbackReply& reply) {
            std::string saved;
            try {
                // A save failure is printed on the request's line instead of stopping the service.
                saved = store.save(request, reply).string();
            } catch (const std::exception& error) {
                saved = std::string("not saved: ") + error.what();
            }
            // This is the form field naming the service operation, not the HTTP method printed
            // before the target.
            const std::string method = request.field("method").value_or("-");
            std::lock_guard lock(printing);
            std::printf("%s %s %s method=%s -> %d %s (%s)\n", timeOfDay().c_str(),
                        request.method.empty() ? "?" : request.method.c_str(), request.target.c_str(),
                        method.c_str(), reply.status, replyMessage(reply).c_str(), saved.c_str());
            std::fflush(stdout);
        });

        std::printf("Loopback reporting service at %s\n", service->endpointURL().c_str());
        std::printf("Accepting requests whose API-KEY header holds the key given with --api-key%s\n",
                    arguments->keyGiven ? "" : " (none given: the default, see --help)");
        std::printf("Keeping requests and reports in %s\n", storeFolder.c_str());
        if (certificates) {
            std::printf("Trust this certificate authority: %s\n", certificates->authorityFile().c_str());
            std::printf("  (for the application: LUMARO_EXTRA_CA_FILE=%s)\n",
                        certificates->authorityFile().c_str());
        }
        std::printf("Press Ctrl-C to stop.\n");
        std::fflush(stdout);

        int received = 0;
        // Blocks the main thread until SIGINT or SIGTERM arrives.
        sigwait(&stopSignals, &received);
        // Stopping first means the count printed next no longer changes.
        service->stop();
        std::printf("Stopped. Received %zu requests; they are in %s\n", service->requestCount(),
                    storeFolder.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "loopback_service: %s\n", error.what());
        return 1;
    }
}
