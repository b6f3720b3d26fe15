#pragma once
// Upload of a report's files to a web server: one multipart/form-data POST over HTTP or HTTPS, or
// file by file to an FTP server, through libcurl (one easy handle per upload).
//
// Results: 0 success (an HTTP status of 2xx); -1 the upload library cannot be used; an HTTP status
// other than 2xx; one of the error codes of the table below for a failure that has one of the
// same meaning (time-out, name not resolved, connection failed or reset, certificate errors,
// passive mode not available, ...); any other failure libcurl's own code (below 100, so it never
// clashes with an HTTP status). The error text is the server's status text or reply, else
// libcurl's error message, else the table's text.
//
// HTTPS checks the server's certificate and its host name. Proxies are the system's setting:
// libcurl's proxy environment variables.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace crash_reporter {

// ---------------------------------------------------------------------------------------------
// Time-outs and settings (tests shorten and set them)
// ---------------------------------------------------------------------------------------------

// The longest time to establish a connection (TLS included).
extern int UploadConnectMilliseconds;   // 30,000
// An upload that moves no byte either way for this long is given up (as timed out).
extern int UploadStallMilliseconds;     // 60,000
// The certificate authorities that HTTPS trusts: empty for the system's.
extern std::string UploadCaFile;

// The name the failure of result -1 gives.
inline constexpr const char* kUploadLibraryName = "libcurl";
// The body goes out in pieces of this size, each followed by a progress call.
inline constexpr std::size_t kUploadPieceBytes = 1024;

// Makes libcurl ready; called once at start-up by ExceptionLogInit (never at fault time). False
// when the library cannot be used; the uploads then give -1.
bool InitUploadLibrary();
bool UploadLibraryReady();

// Progress: stage 0 prepared, 1 connected, 2 data written (total bytes, bytes done).
using TUploadProgress = std::function<void(int stage, int64_t total, int64_t done)>;

// ---------------------------------------------------------------------------------------------
// Addresses and the request body
// ---------------------------------------------------------------------------------------------

// Splits an upload address: "scheme://user:password@host:port/path". The port is recognised in
// its usual place (a ":" followed by nothing but digits before the first "/" after the scheme)
// and at the very end ("host/upload.php:8080"); then the scheme, user, password and host are
// taken each up to its mark when that part holds only letters, digits, "-" and "." (otherwise it
// stays empty and the text as it was); the rest is the path without its final "/". False when a
// port is not a number (0 .. 65535).
bool ParseUploadURL(const std::string& address, std::string& scheme, std::string& user, int& port,
                    std::string& path, std::string& host, std::string& password);

// The table's text for a code (without the code), empty when the table has none.
std::string WebErrorText(int code);
// Every code of the table, in order.
std::vector<int> WebErrorCodes();

// The result of a libcurl failure (its code; for a failed certificate check the TLS library's
// verification result): the table's code of the same meaning, else libcurl's own code.
int UploadFailureCode(int curlCode, long verifyResult);

// 27 "-" and three random 4-digit upper-case hexadecimal numbers.
std::string MakeBoundary();
// The fields (as many as both lists have), then one part "el_upload_file_<index>" per existing
// file under its display name, then the closing boundary.
std::string BuildMultipartBody(const std::vector<std::string>& fieldNames, const std::vector<std::string>& fieldValues,
                               const std::vector<std::string>& displayNames, const std::vector<std::string>& files,
                               const std::string& boundary);

// ---------------------------------------------------------------------------------------------
// Uploads
// ---------------------------------------------------------------------------------------------

// The POST of the files (displayNames: the names they are sent under) and fields to host:port
// (0: the scheme's) and path, agent "FaultLog", Basic authorization when user or password is
// given, no redirect followed, no cookies.
int HttpUpload(const std::string& host, const std::string& path, const std::string& user, std::string& errorText,
               const TUploadProgress& progress, const std::vector<std::string>& fieldValues,
               const std::vector<std::string>& fieldNames, const std::vector<std::string>& displayNames,
               const std::vector<std::string>& files, bool https, int port, const std::string& password);

// Each existing file into folder on the FTP server under the file-name part of its remote name
// (passive, binary); nothing happens for an empty list.
int FtpUpload(const std::string& host, const std::string& folder, const std::string& user, std::string& errorText,
              const TUploadProgress& progress, const std::vector<std::string>& remoteNames,
              const std::vector<std::string>& files, int port, const std::string& password);

}  // namespace crash_reporter
