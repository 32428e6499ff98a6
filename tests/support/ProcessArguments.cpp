/*
 * Builds the pointer list over each string's own buffer, in order, and ends it with one null
 * entry.
 */
#include "tests/support/ProcessArguments.h"

namespace lumaro::testing {

std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto& text : texts) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

}  // namespace lumaro::testing
