// JSON text made with nlohmann JSON that can stand inside the page's script: the machine
// the trace tool preloads into the page.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// value as compact JSON that can stand anywhere inside an HTML script element: every
// "<", ">" and "&" escaped as \u003c, \u003e and \u0026 (they occur only inside strings),
// so no "</script>" or "<!--" can end or change the script; bytes that are not UTF-8
// become U+FFFD.
std::string scriptJson(const nlohmann::json& value);
