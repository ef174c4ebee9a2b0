// The baseline of the request benchmark: libcurl alone making the same form POST as the module's
// web client, with the same options and, like it, a new handle (and so a new connection) per
// request. bench/bench.py loads it into its own process and calls it between the module's
// requests, so neither side pays a process start.

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

extern "C" {

// POSTs `body` (`body_size` bytes) to `url` as a form and reads the whole answer. `ca_file` (may be
// empty) is the certificate file to verify against. On success returns 0 and sets `seconds` (the
// time from creating the handle to its cleanup) and `answer_size`; otherwise returns libcurl's
// error code, or -1 for an HTTP status of 400 or above, with the reason in `error`
// (CURL_ERROR_SIZE bytes).
int toklo_baseline_post(const char* url, const char* body, long body_size, const char* ca_file, double* seconds,
                        long* answer_size, char* error) {
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    error[0] = '\0';
    if (global != CURLE_OK)
        return global;

    const auto start = std::chrono::steady_clock::now();
    CURL* h = curl_easy_init();
    if (!h)
        return CURLE_FAILED_INIT;
    curl_slist* headers = curl_slist_append(nullptr, "Content-type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");
    std::string answer;

    curl_easy_setopt(h, CURLOPT_URL, url);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_size));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (ca_file && *ca_file) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ca_file);
        curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, ca_file);
    }
    // No proxy option: like the module with no proxy stored, libcurl follows the environment
    // (which the benchmark clears).

    CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    const auto end = std::chrono::steady_clock::now();

    if (result != CURLE_OK) {
        if (!error[0])
            std::strncpy(error, curl_easy_strerror(result), CURL_ERROR_SIZE - 1);
        return result;
    }
    if (status >= 400) {
        std::strncpy(error, ("HTTP status " + std::to_string(status)).c_str(), CURL_ERROR_SIZE - 1);
        return -1;
    }
    *seconds = std::chrono::duration<double>(end - start).count();
    *answer_size = static_cast<long>(answer.size());
    return 0;
}

}  // extern "C"
