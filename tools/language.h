// The language of the trace tool's words: --lang, else the locale of its environment.
#pragma once

#include "i18n/catalog.h"

// The locale's language as the C library orders the settings: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty (null for one that is unset); a
// value beginning with "ja" is Japanese, anything else, or none, English.
Language languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The same from the process's environment.
Language languageOfEnvironment();
