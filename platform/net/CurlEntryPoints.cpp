// The transfer library's functions that the platform calls, each loading the library on first use.
//
// The transfer library and the libraries it pulls in (authentication, directory, secure-shell and
// compression libraries among them) cost a launch time and memory, although the first frame sends
// nothing: the first request loads them, on the session's own thread. URLs of the usual forms are
// parsed without the library (URL.cpp). The definitions below are hidden, like the media libraries'
// entry points (platform/media/LibavEntryPoints.cpp): they bind the platform's own calls only, and a
// program that links the library itself keeps calling it directly (the platform then finds the copy
// already loaded).

// The C library's headers that the library's header includes, declared first with their usual visibility.
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "platform/foundation/DelayedLibrary.h"

#pragma GCC visibility push(hidden)
#include <curl/curl.h>

namespace {

platform::DelayedLibrary& transferLibrary() {
    static platform::DelayedLibrary library(LUMARO_CURL_SONAME);
    return library;
}

template <typename Function>
Function lookedUp(const char* name) {
    return reinterpret_cast<Function>(transferLibrary().function(name));
}

// Passes on the one argument after `option` of a setting function, read as the type that the option's
// number names (a whole number, a pointer, a callback or a file offset: the library's own convention).
template <typename Handle, typename Option, typename Result>
Result forwardSetting(Result (*set)(Handle*, Option, ...), Handle* handle, Option option, va_list arguments) {
    // NOLINTBEGIN(bugprone-branch-clone): the branches differ in the type each reads.
    switch ((static_cast<long>(option) / 10000) * 10000) {
        case CURLOPTTYPE_LONG:
            return set(handle, option, va_arg(arguments, long));
        case CURLOPTTYPE_FUNCTIONPOINT:
            return set(handle, option, va_arg(arguments, void (*)()));
        case CURLOPTTYPE_OFF_T:
            return set(handle, option, va_arg(arguments, curl_off_t));
        default:  // an object, a string, a list or a blob
            return set(handle, option, va_arg(arguments, void*));
    }
    // NOLINTEND(bugprone-branch-clone)
}

}  // namespace

// One entry a function, as in a table.
// clang-format off
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLsslset, curl_global_sslset,
                        (curl_sslbackend id, const char* name, const curl_ssl_backend*** avail), (id, name, avail))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLcode, curl_global_init, (long flags), (flags))
LUMARO_DELAYED_FUNCTION(transferLibrary(), curl_version_info_data*, curl_version_info, (CURLversion age), (age))
LUMARO_DELAYED_FUNCTION(transferLibrary(), void, curl_free, (void* p), (p))
LUMARO_DELAYED_FUNCTION(transferLibrary(), curl_slist*, curl_slist_append, (curl_slist* list, const char* text),
                        (list, text))
LUMARO_DELAYED_FUNCTION(transferLibrary(), void, curl_slist_free_all, (curl_slist* list), (list))

LUMARO_DELAYED_FUNCTION(transferLibrary(), CURL*, curl_easy_init, (void), ())
LUMARO_DELAYED_FUNCTION(transferLibrary(), void, curl_easy_cleanup, (CURL* curl), (curl))
LUMARO_DELAYED_FUNCTION(transferLibrary(), void, curl_easy_reset, (CURL* curl), (curl))

LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLM*, curl_multi_init, (void), ())
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMcode, curl_multi_cleanup, (CURLM* multi), (multi))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMcode, curl_multi_add_handle, (CURLM* multi, CURL* easy),
                        (multi, easy))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMcode, curl_multi_remove_handle, (CURLM* multi, CURL* easy),
                        (multi, easy))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMcode, curl_multi_perform, (CURLM* multi, int* running),
                        (multi, running))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMcode, curl_multi_wait,
                        (CURLM* multi, curl_waitfd extra[], unsigned count, int timeout, int* ready),
                        (multi, extra, count, timeout, ready))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMcode, curl_multi_poll,
                        (CURLM* multi, curl_waitfd extra[], unsigned count, int timeout, int* ready),
                        (multi, extra, count, timeout, ready))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMcode, curl_multi_wakeup, (CURLM* multi), (multi))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLMsg*, curl_multi_info_read, (CURLM* multi, int* queued),
                        (multi, queued))

LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLU*, curl_url, (void), ())
LUMARO_DELAYED_FUNCTION(transferLibrary(), void, curl_url_cleanup, (CURLU* url), (url))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLUcode, curl_url_get,
                        (CURLU* url, CURLUPart part, char** value, unsigned flags), (url, part, value, flags))
LUMARO_DELAYED_FUNCTION(transferLibrary(), CURLUcode, curl_url_set,
                        (CURLU* url, CURLUPart part, const char* value, unsigned flags), (url, part, value, flags))
// clang-format on

// The functions that take one more argument, of a type that depends on the option. Their last named
// parameter is an enumeration, as the library's header declares it; the calling convention passes it as
// an int, which is all that finding the next argument needs.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a type and a function's name.
#define LUMARO_CURL_SETTING_FUNCTION(result, name, Handle, Option)            \
    extern "C" result name(Handle* handle, Option option, ...) {              \
        static const auto set = lookedUp<decltype(&name)>(#name);             \
        va_list arguments;                                                    \
        va_start(arguments, option);                                          \
        const result answer = forwardSetting(set, handle, option, arguments); \
        va_end(arguments);                                                    \
        return answer;                                                        \
    }
// NOLINTEND(bugprone-macro-parentheses)
LUMARO_CURL_SETTING_FUNCTION(CURLcode, curl_easy_setopt, CURL, CURLoption)
LUMARO_CURL_SETTING_FUNCTION(CURLMcode, curl_multi_setopt, CURLM, CURLMoption)

// Every kind of information is answered through a pointer to where it goes.
extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto get = lookedUp<decltype(&curl_easy_getinfo)>("curl_easy_getinfo");
    va_list arguments;
    va_start(arguments, info);
    void* destination = va_arg(arguments, void*);
    va_end(arguments);
    return get(curl, info, destination);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

#pragma GCC visibility pop
