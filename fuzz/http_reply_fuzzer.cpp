// The framework's reply handling, without a network: the status, header lines and body a server could
// send, reduced to the result, error and status its callers receive on the main queue.
//   input: two bytes of status (100 to 599), a byte whose low bit says whether a body came, then header
//   lines ("Name: value", ending at an empty line), then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bugreporter/service/QuorvelNetworkManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URL.h"

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::RunLoop::main().bindToCurrentThread();
    platform::RunLoop::main().setVirtualTime(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using quorvel::QuorvelNetworkManager;
    if (size < 3) {
        return 0;
    }
    const platform::OutputCapture quiet;
    const int status = 100 + ((bytes[0] << 8) | bytes[1]) % 500;
    const bool hasBody = (bytes[2] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(bytes + 3), size - 3);

    platform::HTTPHeaderFields headers;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (trimmed(line).empty()) {
            break;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            headers.add(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        }
    }
    static const auto url = platform::URL::parse("https://reports.example/api/v1.2/webservice.php");
    auto response = platform::HTTPURLResponse::create(*url, status, headers);
    std::optional<platform::Data> body;
    if (hasBody) {
        body = platform::Data(rest.begin(), rest.end());
    }

    auto client = QuorvelNetworkManager::create();
    int calls = 0;
    QuorvelNetworkManager::handleTaskCompletion(client, std::move(body), response, std::nullopt,
                                                quorvel::QuorvelRequestType::post,
                                                [&](auto&&...) { ++calls; });
    platform::RunLoop::main().runUntilIdle();
    // Every reply reaches its caller exactly once.
    if (calls != 1) {
        std::abort();
    }
    return 0;
}
