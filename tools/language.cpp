// The trace tool's language from its environment.
#include "tools/language.h"

#include <cstdlib>
#include <cstring>

const char LANGUAGE_HELP[] =
    "--check speaks Japanese when the locale's language is Japanese: the first of LC_ALL,\n"
    "LC_MESSAGES and LANG that is set begins with \"ja\" (as in LANG=ja_JP.UTF-8).\n"
    "Otherwise it speaks English. --lang ja or --lang en chooses, whatever the locale.\n"
    "Findings are UTF-8 text, and the words error and warning stay English in both.\n";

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
