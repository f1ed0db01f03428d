// The trace tool's language from its environment.
#include "tools/language.h"

#include <cstdlib>
#include <cstring>

// The first setting that is neither null nor empty decides alone: LC_ALL "en_US" gives English
// even when LANG is "ja_JP". The match on "ja" is case-sensitive.
Language languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* setting : {lcAll, lcMessages, lang}) {
        if (setting != nullptr && setting[0] != '\0') {
            return std::strncmp(setting, "ja", 2) == 0 ? Language::JAPANESE : Language::ENGLISH;
        }
    }
    return Language::ENGLISH;
}

Language languageOfEnvironment() {
    return languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
