/*
 * A function-local static gives one fixed address inside this library for locating it.
 */
#include "bugreporter/service/QuorvelFrameworkAnchor.h"

namespace quorvel {

const void* frameworkAnchor() {
    static const char anchor = 0;
    return &anchor;
}

}  // namespace quorvel
