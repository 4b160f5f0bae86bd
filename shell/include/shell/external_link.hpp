#pragma once
// What of an allowed external link is handed to the system's handler. A link back to our own server may
// carry the page's file token ("ft"); that token reads every upload the user may see, so it must never
// reach the system browser, its history or its history sync.
#include <string>
#include <string_view>

namespace shell {

// The URL without any "ft" query parameter when it points at the server (same host and port, http or
// https); any other URL comes back unchanged. Parameter names are compared after percent-decoding.
std::string without_file_token(std::string_view url, std::string_view server_origin);

// The URL as a diagnostic line may show it: scheme, host and path, query values replaced by "*", no
// fragment.
std::string url_for_log(std::string_view url);

}  // namespace shell
