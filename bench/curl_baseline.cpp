// The baseline of the request benchmark: libcurl alone making the same form POST as the module's
// web client, with the same options and, like it, a new handle (and so a new connection) per
// request. bench/bench.py starts it once and hands it one request at a time between the module's
// own, so that no process start is timed and its heap is libcurl's alone:
//
//   in:  <url> TAB <certificate file or "-"> TAB <form body> NEWLINE    (one request)
//   out: ok <seconds> <answer bytes> NEWLINE  |  error <reason> NEWLINE
//
// The time runs from creating the handle to its cleanup, the whole answer read into memory (into one
// buffer of the length the answer announces, as the module reads it).

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

struct Answer {
    CURL* handle = nullptr;
    std::string bytes;
    bool sized = false;
};

// Collects the answer in one buffer of the length the answer announces, as the module does.
size_t collect(char* data, size_t size, size_t count, void* target) {
    auto* answer = static_cast<Answer*>(target);
    if (!answer->sized) {
        answer->sized = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo(answer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            answer->bytes.reserve(static_cast<size_t>(announced));
    }
    answer->bytes.append(data, size * count);
    return size * count;
}

// POSTs `body` to `url` as a form and reads the whole answer. `ca_file` (may be empty) is the
// certificate file to verify against. On success returns 0 and sets `seconds` and `answer_size`;
// otherwise returns libcurl's error code, or -1 for an HTTP status of 400 or above, with the
// reason in `error` (CURL_ERROR_SIZE bytes).
int post(const char* url, const char* body, long body_size, const char* ca_file, double* seconds, long* answer_size,
         char* error) {
    error[0] = '\0';

    const auto start = std::chrono::steady_clock::now();
    CURL* h = curl_easy_init();
    if (!h)
        return CURLE_FAILED_INIT;
    curl_slist* headers = curl_slist_append(nullptr, "Content-type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");
    Answer answer;
    answer.handle = h;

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
    *answer_size = static_cast<long>(answer.bytes.size());
    return 0;
}

}  // namespace

int main() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::puts("error the HTTP client cannot start");
        return 1;
    }
    std::string line;
    char error[CURL_ERROR_SIZE];
    while (std::getline(std::cin, line)) {
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) {
            std::printf("error a request line is <url> TAB <certificate file> TAB <body>\n");
            std::fflush(stdout);
            continue;
        }
        const std::string url = line.substr(0, first);
        std::string ca_file = line.substr(first + 1, second - first - 1);
        if (ca_file == "-")
            ca_file.clear();
        const std::string body = line.substr(second + 1);
        double seconds = 0;
        long size = 0;
        if (post(url.c_str(), body.c_str(), static_cast<long>(body.size()), ca_file.c_str(), &seconds, &size, error))
            std::printf("error %s\n", error);
        else
            std::printf("ok %.9f %ld\n", seconds, size);
        std::fflush(stdout);
    }
    curl_global_cleanup();
    return 0;
}
