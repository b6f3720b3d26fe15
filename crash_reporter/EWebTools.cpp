#include "EWebTools.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <curl/curl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

#include "EBase64.h"
#include "ECore.h"
#include "ExceptionLog.h"
#include "file_names.h"
#include "text_file.h"

namespace crash_reporter {

int UploadConnectMilliseconds = 30000;
int UploadStallMilliseconds = 60000;
std::string UploadCaFile;

namespace {

std::atomic<bool> g_libraryReady{false};

struct ErrorEntry {
    int Code;
    const char* Text;
};

constexpr ErrorEntry kErrorTable[] = {
    {12002, "The request has timed out."},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12006, "The URL scheme could not be recognized, or is not supported."},
    {12007, "The server name could not be resolved."},
    {12013, "The request to connect and log on to an FTP server could not be completed because the supplied user name is incorrect."},
    {12014, "The request to connect and log on to an FTP server could not be completed because the supplied password is incorrect."},
    {12015, "The request to connect to and log on to an FTP server failed."},
    {12016, "The requested operation is invalid."},
    {12020, "The request cannot be made via a proxy."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12033, "The request to the proxy was invalid."},
    {12037, "The SSL certificate date that was received from the server is bad. The certificate is expired."},
    {12038, "The SSL certificate common name (host name field) is incorrect."},
    {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
    {12040, "The application is moving from an SSL to a non-SSL connection because of a redirect."},
    {12041, "The content is not entirely secure. Some of the content being viewed may have come from unsecured servers."},
    {12042, "The application is posting and attempting to change multiple lines of text on a server that is not secure."},
    {12043, "The application is posting data to a server that is not secure."},
    {12044, "The server is requesting client authentication."},
    {12045, "The certificate authority that issued the server's certificate is not known."},
    {12052, "The data being submitted to an SSL connection is being redirected to a non-SSL connection."},
    {12055, "The SSL certificate contains errors."},
    {12111, "The FTP operation was not completed because the session was aborted."},
    {12112, "Passive mode is not available on the server."},
    {12133, "The end of the data has been reached."},
    {12150, "The requested header could not be located."},
    {12151, "The server did not return any headers."},
    {12152, "The server response could not be parsed."},
    {12153, "The supplied header is invalid."},
    {12160, "The HTTP request was not redirected."},
    {12161, "The HTTP cookie requires confirmation."},
    {12162, "The HTTP cookie was declined by the server."},
    {12163, "The Internet connection has been lost."},
    {12164, "The Web site or server indicated is unreachable."},
    {12165, "The designated proxy server cannot be reached."},
    {12166, "There was an error in the automatic proxy configuration script."},
    {12167, "The automatic proxy configuration script could not be downloaded."},
    {12168, "The redirection requires user confirmation."},
    {12169, "The SSL certificate is invalid."},
    {12170, "The SSL certificate was revoked."},
    {12171, "The function failed due to a security check."},
};

// The certificate check's results of the TLS library that tell an expired certificate and a
// wrong host name apart from an unknown authority.
// (libcurl reports its own host-name check, made after the chain was accepted, as 1.)
constexpr long kVerifyUnspecified = 1, kVerifyNotYetValid = 9, kVerifyExpired = 10, kVerifyHostMismatch = 62;

}  // namespace

int UploadFailureCode(int curlCode, long verifyResult) {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT: return 12002;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
    case CURLE_COULDNT_CONNECT: return 12029;
    case CURLE_GOT_NOTHING: return 12030;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return 12031;
    case CURLE_URL_MALFORMAT: return 12005;
    case CURLE_UNSUPPORTED_PROTOCOL: return 12006;
    case CURLE_LOGIN_DENIED: return 12014;
    case CURLE_WEIRD_SERVER_REPLY: return 12152;
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST: return 12112;
    case CURLE_PEER_FAILED_VERIFICATION:
        if (verifyResult == kVerifyExpired || verifyResult == kVerifyNotYetValid) return 12037;
        if (verifyResult == kVerifyHostMismatch || verifyResult == kVerifyUnspecified || verifyResult == 0) return 12038;
        return 12045;
    default: return curlCode;
    }
}

namespace {

bool allowedPart(const std::string& part) {
    if (part.empty()) return false;
    return std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The port's digits as a number; false outside 0 .. 65535.
bool portNumber(const std::string& digits, int& port) {
    if (digits.size() > 5) return false;
    const long value = std::stol(digits);
    if (value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

// Takes the leading part of rest up to mark into item when it is allowed.
void takeLeading(std::string& rest, const std::string& mark, std::string& item) {
    const std::size_t at = rest.find(mark);
    if (at == std::string::npos) return;
    const std::string part = rest.substr(0, at);
    if (!allowedPart(part)) return;
    item = part;
    rest.erase(0, at + mark.size());
}

bool fileExists(const std::string& path) {
    return !path.empty() && platform::IsRegularFile(platform::NativeName(path));
}

bool readFile(const std::string& path, std::string& data) {
    // Read as every file of the program is: no link of another user followed, a regular file only.
    return platform::ReadFileBytes(path, data, platform::kConfigurationFileLimit) == 0;
}

std::string fileNamePart(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Every byte but the unreserved ones as "%XX".
std::string percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The easy handle of one upload with the settings every upload shares.
class Transfer {
public:
    Transfer() : handle_(g_libraryReady.load() ? curl_easy_init() : nullptr) {
        if (!handle_) return;
        errorBuffer_[0] = '\0';
        curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(UploadConnectMilliseconds));
        curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &Transfer::watchStall);
        curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!UploadCaFile.empty()) curl_easy_setopt(handle_, CURLOPT_CAINFO, UploadCaFile.c_str());
        curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &Transfer::readPiece);
        curl_easy_setopt(handle_, CURLOPT_READDATA, this);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Transfer::keepReply);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Transfer::keepHeader);
        curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
    }
    ~Transfer() {
        if (handle_) curl_easy_cleanup(handle_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* Handle() const { return handle_; }

    // The data of the next transfer; progress(2, total, done + offset) after each piece.
    void Source(const std::string* data, int64_t total, int64_t offset) {
        data_ = data;
        position_ = 0;
        total_ = total;
        offset_ = offset;
        reply_.clear();
        statusText_.clear();
        lastMove_ = {};
    }
    TUploadProgress Progress;

    // The result of a transfer that libcurl ended with code.
    int Failure(CURLcode code, std::string& errorText) const {
        if (code == CURLE_ABORTED_BY_CALLBACK && stalled_) {
            if (errorText.empty()) errorText = WebErrorText(12002);
            return 12002;
        }
        long verify = 0;
        if (code == CURLE_PEER_FAILED_VERIFICATION) curl_easy_getinfo(handle_, CURLINFO_SSL_VERIFYRESULT, &verify);
        const int result = UploadFailureCode(code, verify);
        if (errorText.empty()) errorText = Trim(errorBuffer_);
        if (errorText.empty()) errorText = Trim(curl_easy_strerror(code));
        if (errorText.empty()) errorText = WebErrorText(result);
        return result;
    }
    const std::string& StatusText() const { return statusText_; }
    const std::string& Reply() const { return reply_; }

private:
    static size_t readPiece(char* buffer, size_t size, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        if (!t.connected_) {
            t.connected_ = true;
            if (t.Progress) t.Progress(1, t.total_, 0);
        }
        if (!t.data_) return 0;
        const std::size_t n = std::min({size * count, kUploadPieceBytes, t.data_->size() - t.position_});
        std::copy_n(t.data_->data() + t.position_, n, buffer);
        t.position_ += n;
        if (n > 0 && t.Progress)
            t.Progress(2, t.total_, std::min<int64_t>(t.total_, t.offset_ + static_cast<int64_t>(t.position_)));
        return n;
    }
    static size_t keepReply(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        // Enough of the reply for an error text.
        if (t.reply_.size() < 3000) t.reply_.append(data, std::min<std::size_t>(size * count, 3000 - t.reply_.size()));
        return size * count;
    }
    // The status line's text ("HTTP/1.1 404 Not Found" gives "Not Found"); the last one counts.
    static size_t keepHeader(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            const std::size_t first = line.find(' ');
            const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
            t.statusText_ = second == std::string::npos ? std::string() : Trim(line.substr(second + 1));
        }
        return size * count;
    }

    // Gives the transfer up once no byte moved either way for UploadStallMilliseconds.
    static int watchStall(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto& t = *static_cast<Transfer*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (downloaded != t.lastDown_ || uploaded != t.lastUp_ || t.lastMove_ == std::chrono::steady_clock::time_point{}) {
            t.lastDown_ = downloaded;
            t.lastUp_ = uploaded;
            t.lastMove_ = now;
            return 0;
        }
        if (now - t.lastMove_ < std::chrono::milliseconds(UploadStallMilliseconds)) return 0;
        t.stalled_ = true;
        return 1;
    }

    CURL* handle_;
    char errorBuffer_[CURL_ERROR_SIZE];
    const std::string* data_ = nullptr;
    std::size_t position_ = 0;
    int64_t total_ = 0, offset_ = 0;
    bool connected_ = false;
    bool stalled_ = false;
    curl_off_t lastDown_ = -1, lastUp_ = -1;
    std::chrono::steady_clock::time_point lastMove_{};
    std::string reply_, statusText_;
};

}  // namespace

bool InitUploadLibrary() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    g_libraryReady.store(ready);
    return ready;
}

bool UploadLibraryReady() { return g_libraryReady.load(); }

bool ParseUploadURL(const std::string& address, std::string& scheme, std::string& user, int& port,
                    std::string& path, std::string& host, std::string& password) {
    scheme.clear();
    user.clear();
    path.clear();
    host.clear();
    password.clear();
    port = 0;
    std::string rest = Trim(address);
    if (rest.empty() || rest.back() != '/') rest += '/';
    // A port at the very end: "host/upload.php:8080".
    bool portFound = false;
    {
        const std::size_t colon = rest.find_last_of(':', rest.size() - 2);
        if (colon != std::string::npos) {
            const std::string digits = rest.substr(colon + 1, rest.size() - 2 - colon);
            if (allDigits(digits)) {
                if (!portNumber(digits, port)) return false;
                rest.erase(colon, digits.size() + 1);
                portFound = true;
            }
        }
    }
    // A port in its usual place: "host:8080/upload.php".
    {
        const std::size_t marker = rest.find("://");
        const std::size_t start = marker == std::string::npos ? 0 : marker + 3;
        const std::size_t slash = rest.find('/', start);
        const std::size_t colon = rest.find_last_of(':', slash - 1);
        if (colon != std::string::npos && colon >= start && slash != std::string::npos) {
            const std::string digits = rest.substr(colon + 1, slash - colon - 1);
            if (allDigits(digits)) {
                int usual = 0;
                if (!portNumber(digits, usual)) return false;
                if (!portFound) port = usual;
                rest.erase(colon, digits.size() + 1);
            }
        }
    }
    takeLeading(rest, "://", scheme);
    takeLeading(rest, ":", user);
    takeLeading(rest, "@", password);
    takeLeading(rest, "/", host);
    path = rest;
    if (!path.empty() && path.back() == '/') path.pop_back();
    return true;
}

std::string WebErrorText(int code) {
    for (const ErrorEntry& e : kErrorTable)
        if (e.Code == code) return e.Text;
    return {};
}

std::vector<int> WebErrorCodes() {
    std::vector<int> codes;
    for (const ErrorEntry& e : kErrorTable) codes.push_back(e.Code);
    return codes;
}

std::string MakeBoundary() {
    static thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> number(0, 65534);
    char text[64];
    std::snprintf(text, sizeof text, "---------------------------%04X%04X%04X", number(random), number(random),
                  number(random));
    return text;
}

std::string BuildMultipartBody(const std::vector<std::string>& fieldNames, const std::vector<std::string>& fieldValues,
                               const std::vector<std::string>& displayNames, const std::vector<std::string>& files,
                               const std::string& boundary) {
    std::string body;
    const std::size_t fields = std::min(fieldNames.size(), fieldValues.size());
    for (std::size_t i = 0; i < fields; ++i)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + SingleLine(fieldNames[i]) + "\";\r\n\r\n" +
                fieldValues[i] + "\r\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string data;
        if (!fileExists(files[i]) || !readFile(files[i], data)) continue;
        // A name cannot add header lines.
        const std::string name = SingleLine(i < displayNames.size() ? displayNames[i] : fileNamePart(files[i]));
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"el_upload_file_" + std::to_string(i) +
                "\"; filename=\"" + name + "\";\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

int HttpUpload(const std::string& host, const std::string& path, const std::string& user, std::string& errorText,
               const TUploadProgress& progress, const std::vector<std::string>& fieldValues,
               const std::vector<std::string>& fieldNames, const std::vector<std::string>& displayNames,
               const std::vector<std::string>& files, bool https, int port, const std::string& password) {
    errorText.clear();
    Transfer t;
    if (!t.Handle()) return -1;
    t.Progress = progress;
    const std::string boundary = MakeBoundary();
    const std::string body = BuildMultipartBody(fieldNames, fieldValues, displayNames, files, boundary);
    const auto length = static_cast<int64_t>(body.size());
    if (progress) progress(0, length, 0);
    t.Source(&body, length, 0);

    std::string url = std::string(https ? "https" : "http") + "://" + host;
    if (port > 0) url += ":" + std::to_string(port);
    if (path.empty() || path.front() != '/') url += '/';
    url += path;
    CURL* h = t.Handle();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    curl_easy_setopt(h, CURLOPT_USERAGENT, "FaultLog");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: multipart/form-data; boundary=" + boundary).c_str());
    if (!user.empty() || !password.empty())
        headers = curl_slist_append(headers, ("Authorization: Basic " + Base64Encode(user + ":" + password)).c_str());
    // The body follows the headers at once, without waiting for "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(h);
    int result = 0;
    if (code != CURLE_OK) {
        result = t.Failure(code, errorText);
    } else {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status <= 0) result = 0x7FFFFFFF;
        else if (status < 200 || status > 299) result = static_cast<int>(status);
        if (result != 0) {
            errorText = t.StatusText();
            if (errorText.empty()) errorText = Trim(t.Reply());
            if (errorText.empty()) errorText = WebErrorText(result);
        }
    }
    curl_slist_free_all(headers);
    return result;
}

int FtpUpload(const std::string& host, const std::string& folder, const std::string& user, std::string& errorText,
              const TUploadProgress& progress, const std::vector<std::string>& remoteNames,
              const std::vector<std::string>& files, int port, const std::string& password) {
    errorText.clear();
    if (files.empty()) return 0;
    int64_t total = 0;
    for (const std::string& f : files) {
        struct stat st {};
        if (fileExists(f) && platform::FileStatus(platform::NativeName(f), st)) total += st.st_size;
    }
    Transfer t;
    if (!t.Handle()) return -1;
    t.Progress = progress;
    if (progress) progress(0, total, 0);
    CURL* h = t.Handle();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    if (!user.empty()) curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    if (!password.empty()) curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
    // The folder, each of its parts percent-encoded.
    std::string remoteFolder;
    {
        std::string part;
        for (char c : folder + "/") {
            if (c == '/') {
                if (!part.empty()) remoteFolder += percentEncode(part) + "/";
                part.clear();
            } else {
                part += c;
            }
        }
    }
    std::string base = "ftp://" + host;
    if (port > 0) base += ":" + std::to_string(port);
    base += "/" + remoteFolder;
    int result = 0;
    for (std::size_t i = 0; i < files.size() && result == 0; ++i) {
        std::string data;
        if (!fileExists(files[i])) continue;
        if (!readFile(files[i], data)) {
            result = 12004;
            errorText = "Cannot read " + files[i];
            break;
        }
        const std::string name = fileNamePart(i < remoteNames.size() ? remoteNames[i] : files[i]);
        const std::string url = base + percentEncode(name);
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
        t.Source(&data, total, 0);
        const CURLcode code = curl_easy_perform(h);
        if (code != CURLE_OK) result = t.Failure(code, errorText);
    }
    if (result != 0 && errorText.empty()) errorText = WebErrorText(result);
    return result;
}

}  // namespace crash_reporter
