#pragma once
// The process-wide request record of the request page: what the last run assembled and what the
// engine gave back. Every test run works on a copy of its own and stores it back when it ends.
#include <mutex>

#include "codec/types.h"

namespace http {

struct RequestSpec {
  Text url;               // address after placeholder substitution (the engines may add a scheme)
  int method = 0;         // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 DELETE, 5 OPTIONS, 6 TRACE, 7 CONNECT
  Text post_data;         // body text; emptied when an upload file is used
  Text cookie;            // cookies to send; the engines store the merged cookies here
  Text returned_cookie;   // cookies the response set
  Text headers;           // request header block, CR LF between lines
  Text returned_headers;  // raw response header block
  Bytes response_body;    // body (gzip-decoded when asked for)
  bool no_redirect = false;
  Text proxy;             // "host:port", empty for a direct connection
  Text proxy_user;
  Text proxy_password;
  Bytes upload_body;      // body bytes; empty when no upload file is given
  Text result_text;       // the body as shown to the user
};

// Guards the process-wide record: a run stores its copy back under it, and the code generator
// writes the record under it on the user-interface thread.
std::mutex& request_spec_mutex();

}  // namespace http
