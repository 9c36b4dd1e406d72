// The curl functions that the news download (core/NewsDownload) and the framework's download code
// (juce::WebInputStream) call, defined here so that the plug-in does not name libcurl as a library
// it needs: a host would otherwise load libcurl and the whole network stack under it (some
// twenty-five libraries, about 6 MB) with every plug-in it opens. Each function loads libcurl at its
// first call (on the news thread, which alone drives a download) and passes the call on; without
// the library, a call fails as curl reports failures, and the download fails quietly.

#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>

namespace
{
// The library names tried in turn: Debian's GnuTLS build, which the plug-in was built against,
// then the OpenSSL build (the same interface).
constexpr const char* kLibraryNames[] = { "libcurl-gnutls.so.4", "libcurl.so.4" };

struct Curl
{
    decltype (&::curl_easy_init) easyInit = nullptr;
    decltype (&::curl_easy_setopt) easySetopt = nullptr;
    decltype (&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype (&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype (&::curl_easy_strerror) easyStrerror = nullptr;
    decltype (&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype (&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype (&::curl_multi_fdset) multiFdset = nullptr;
    decltype (&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype (&::curl_multi_init) multiInit = nullptr;
    decltype (&::curl_multi_perform) multiPerform = nullptr;
    decltype (&::curl_multi_poll) multiPoll = nullptr;
    decltype (&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype (&::curl_multi_timeout) multiTimeout = nullptr;
    decltype (&::curl_slist_append) slistAppend = nullptr;
    decltype (&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype (&::curl_version_info) versionInfo = nullptr;
    decltype (&::curl_url) url = nullptr;
    decltype (&::curl_url_cleanup) urlCleanup = nullptr;
    decltype (&::curl_url_set) urlSet = nullptr;
    decltype (&::curl_url_get) urlGet = nullptr;
    decltype (&::curl_free) free = nullptr;
};

template <typename Function>
void find (void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
}

/** The library's functions, loaded at the first call (any thread; the language guards the first
    use) and kept for the life of the process; all null when no library was found. */
const Curl& curl()
{
    static const Curl functions = []
    {
        Curl c;
        void* library = nullptr;

        for (const auto* name : kLibraryNames)
            if ((library = dlopen (name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;

        if (library == nullptr)
            return c;

        find (library, c.easyInit, "curl_easy_init");
        find (library, c.easySetopt, "curl_easy_setopt");
        find (library, c.easyCleanup, "curl_easy_cleanup");
        find (library, c.easyGetinfo, "curl_easy_getinfo");
        find (library, c.easyStrerror, "curl_easy_strerror");
        find (library, c.multiAddHandle, "curl_multi_add_handle");
        find (library, c.multiCleanup, "curl_multi_cleanup");
        find (library, c.multiFdset, "curl_multi_fdset");
        find (library, c.multiInfoRead, "curl_multi_info_read");
        find (library, c.multiInit, "curl_multi_init");
        find (library, c.multiPerform, "curl_multi_perform");
        find (library, c.multiPoll, "curl_multi_poll");
        find (library, c.multiRemoveHandle, "curl_multi_remove_handle");
        find (library, c.multiTimeout, "curl_multi_timeout");
        find (library, c.slistAppend, "curl_slist_append");
        find (library, c.slistFreeAll, "curl_slist_free_all");
        find (library, c.versionInfo, "curl_version_info");
        find (library, c.url, "curl_url");
        find (library, c.urlCleanup, "curl_url_cleanup");
        find (library, c.urlSet, "curl_url_set");
        find (library, c.urlGet, "curl_url_get");
        find (library, c.free, "curl_free");

        // all or nothing: a library without one of them is not used at all
        const bool complete = c.easyInit && c.easySetopt && c.easyCleanup && c.easyGetinfo && c.easyStrerror
                              && c.multiAddHandle && c.multiCleanup && c.multiFdset && c.multiInfoRead && c.multiInit
                              && c.multiPerform && c.multiPoll && c.multiRemoveHandle && c.multiTimeout
                              && c.slistAppend && c.slistFreeAll && c.versionInfo && c.url && c.urlCleanup
                              && c.urlSet && c.urlGet && c.free;
        return complete ? c : Curl {};
    }();

    return functions;
}
} // namespace

extern "C"
{
CURL* curl_easy_init()
{
    return curl().easyInit != nullptr ? curl().easyInit() : nullptr;
}

CURLcode curl_easy_setopt (CURL* handle, CURLoption option, ...)
{
    if (curl().easySetopt == nullptr)
        return CURLE_FAILED_INIT;

    // One argument follows, of the type the option's number says (curl's own rule).
    va_list arguments;
    va_start (arguments, option);
    CURLcode result;

    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = curl().easySetopt (handle, option, va_arg (arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = curl().easySetopt (handle, option, va_arg (arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = curl().easySetopt (handle, option, va_arg (arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = curl().easySetopt (handle, option, va_arg (arguments, curl_off_t));
    else
        result = curl().easySetopt (handle, option, va_arg (arguments, void*));

    va_end (arguments);
    return result;
}

void curl_easy_cleanup (CURL* handle)
{
    if (curl().easyCleanup != nullptr)
        curl().easyCleanup (handle);
}

CURLcode curl_easy_getinfo (CURL* handle, CURLINFO info, ...)
{
    if (curl().easyGetinfo == nullptr)
        return CURLE_FAILED_INIT;

    // one argument follows: where the answer goes
    va_list arguments;
    va_start (arguments, info);
    const auto result = curl().easyGetinfo (handle, info, va_arg (arguments, void*));
    va_end (arguments);
    return result;
}

const char* curl_easy_strerror (CURLcode code)
{
    return curl().easyStrerror != nullptr ? curl().easyStrerror (code) : "The network library is not installed.";
}

CURLMcode curl_multi_add_handle (CURLM* multi, CURL* handle)
{
    return curl().multiAddHandle != nullptr ? curl().multiAddHandle (multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup (CURLM* multi)
{
    return curl().multiCleanup != nullptr ? curl().multiCleanup (multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_fdset (CURLM* multi, fd_set* readSet, fd_set* writeSet, fd_set* exceptionSet, int* maxFd)
{
    return curl().multiFdset != nullptr ? curl().multiFdset (multi, readSet, writeSet, exceptionSet, maxFd)
                                        : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read (CURLM* multi, int* messagesInQueue)
{
    return curl().multiInfoRead != nullptr ? curl().multiInfoRead (multi, messagesInQueue) : nullptr;
}

CURLM* curl_multi_init()
{
    return curl().multiInit != nullptr ? curl().multiInit() : nullptr;
}

CURLMcode curl_multi_perform (CURLM* multi, int* runningHandles)
{
    return curl().multiPerform != nullptr ? curl().multiPerform (multi, runningHandles) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll (CURLM* multi, curl_waitfd extraFds[], unsigned int extraCount, int timeoutMs, int* ready)
{
    return curl().multiPoll != nullptr ? curl().multiPoll (multi, extraFds, extraCount, timeoutMs, ready)
                                       : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle (CURLM* multi, CURL* handle)
{
    return curl().multiRemoveHandle != nullptr ? curl().multiRemoveHandle (multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_timeout (CURLM* multi, long* milliseconds)
{
    return curl().multiTimeout != nullptr ? curl().multiTimeout (multi, milliseconds) : CURLM_INTERNAL_ERROR;
}

curl_slist* curl_slist_append (curl_slist* list, const char* text)
{
    return curl().slistAppend != nullptr ? curl().slistAppend (list, text) : nullptr;
}

void curl_slist_free_all (curl_slist* list)
{
    if (curl().slistFreeAll != nullptr)
        curl().slistFreeAll (list);
}

curl_version_info_data* curl_version_info (CURLversion version)
{
    return curl().versionInfo != nullptr ? curl().versionInfo (version) : nullptr;
}

CURLU* curl_url()
{
    return curl().url != nullptr ? curl().url() : nullptr;
}

void curl_url_cleanup (CURLU* handle)
{
    if (curl().urlCleanup != nullptr)
        curl().urlCleanup (handle);
}

CURLUcode curl_url_set (CURLU* handle, CURLUPart what, const char* part, unsigned int flags)
{
    return curl().urlSet != nullptr ? curl().urlSet (handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get (CURLU* handle, CURLUPart what, char** part, unsigned int flags)
{
    return curl().urlGet != nullptr ? curl().urlGet (handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_free (void* pointer)
{
    if (curl().free != nullptr)
        curl().free (pointer);
}
}
