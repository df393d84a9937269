// Plain HTTP/1.1 over a socket of our own (platform/win32 only). WinHTTP decodes a chunked body
// without a word about its framing (under Wine a size line that is no number reads as the end, and a
// chunk longer than its size line goes unnoticed), so requests that need no proxy, no TLS and no name
// lookup, the companion's, read the answer's bytes here and check every size line themselves.
#pragma once
#include "platform/http.h"

namespace platform::socket_http {

// True for a plain request to a numeric IPv4 address without the system's proxy.
bool serves(const HttpEndpoint& endpoint);

// One transaction, as http_perform. `aborted(context)` is asked at least every 5 ms; once it says
// true the transaction ends at once.
bool perform(const HttpEndpoint& endpoint, const HttpRequest& request, HttpResponse& response,
             bool (*aborted)(void* context), void* context);

} // namespace platform::socket_http
