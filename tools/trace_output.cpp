// A JSON string for the browser page's session, made with nlohmann JSON.
#include "tools/trace_output.h"

#include "tools/json_text.h"

void appendJsonString(std::string& out, const std::string& utf8) { out += scriptJson(utf8); }
