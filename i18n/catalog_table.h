// The table that i18n/make_catalog.cpp makes from the .po files at build time.
#pragma once

#include "i18n/message_ids.h"

struct CatalogEntry {
    const char* key;
    const char* arguments;  // the names of its arguments, sorted, joined by ","
    const char* texts[CATALOG_LANGUAGE_COUNT];
};

// The languages in the table's order: "en", then "ja".
extern const char* const CATALOG_LANGUAGE_CODES[CATALOG_LANGUAGE_COUNT];
// Every message, sorted by key, at the index of its MessageId.
extern const CatalogEntry CATALOG[MESSAGE_COUNT];
