// The table that i18n/make_catalog.cpp makes from the .po files at build time.
#pragma once

#include "i18n/message_ids.h"

struct CatalogEntry {
    const char* key;
    const char* arguments;  // the names of its arguments, sorted, joined by ","
    bool plural;            // it says a count, in its language's plural forms
    // Its forms in each language, each ended by a NUL: one, or for a plural message as
    // many as CATALOG_PLURAL_COUNTS gives the language.
    const char* texts[CATALOG_LANGUAGE_COUNT];
};

// The languages in the table's order: "en", then "ja".
extern const char* const CATALOG_LANGUAGE_CODES[CATALOG_LANGUAGE_COUNT];
// How many plural forms each language has, and which of them a count n takes (from
// the Plural-Forms of its .po file).
extern const int CATALOG_PLURAL_COUNTS[CATALOG_LANGUAGE_COUNT];
int catalogPluralForm(int language, unsigned long long n);
// Every message, sorted by key, at the index of its MessageId.
extern const CatalogEntry CATALOG[MESSAGE_COUNT];
