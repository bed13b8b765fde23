#pragma once
// One entry for every capture text a user pastes: a raw HTTP/1.x request, an HTTP/2 capture with
// pseudo-headers, a cURL command (bash or cmd quoting), a fetch call (browser or Node), or a HAR
// file. Each is read into the request page's fields.
#include <vector>

#include "codec/types.h"
#include "http/capture_analyzer.h"

namespace http {

enum class CaptureFormat { unknown, raw, http2, curl_bash, curl_cmd, fetch, har };

struct CaptureReading {
  CaptureFormat format = CaptureFormat::unknown;
  CaptureFields fields;
  std::vector<Text> skipped;  // options and parts that were not used, as written (cURL)
  std::vector<Text> entries;  // a HAR file's requests, "METHOD address" each
  size_t entry = 0;           // the HAR entry that was read
  Text problem;               // why nothing was read (GBK), when format is unknown
};

// Reads text in whichever format it is; entry picks a HAR file's request (0 the first; past the
// end reads nothing). An unknown format gives the message that names the accepted ones.
CaptureReading read_capture(const Text& text, size_t entry = 0);

// The format's name for the status line (GBK).
Text capture_format_name(CaptureFormat format);
// The message for text in none of the formats (GBK).
Text unknown_capture_message();
// The page's status line after reading: format, entry, skipped parts (GBK).
Text capture_status(const CaptureReading& reading);

// The parsers behind read_capture, each for text already known to be in its format.
bool read_curl(const Text& text, bool cmd, CaptureReading& out);
bool read_fetch(const Text& text, CaptureReading& out);
bool read_har(const Text& text, size_t entry, CaptureReading& out);
bool read_http2_capture(const Text& text, CaptureReading& out);

// "accept-language" → "Accept-Language": browsers' lower-case names as HTTP/1.1 writes them.
Text canonical_header_name(const Text& name);

}  // namespace http
