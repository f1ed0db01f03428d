// What the browser page's session still takes from this header: the escaping of texts,
// and a JSON string to append to JSON it builds itself, made with nlohmann JSON. The
// tool itself uses text_escape.h and json_text.h.
#pragma once

#include <string>

#include "tools/text_escape.h"

// Appends utf8 as a JSON string, safe inside an HTML script element (scriptJson).
void appendJsonString(std::string& out, const std::string& utf8);
