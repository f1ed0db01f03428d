// The catalog's look-ups and the filling in of arguments.
#include "i18n/catalog.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "i18n/catalog_table.h"

// Looks messages up in constant tables and fills in their arguments. A MessageId is an index into
// CATALOG and a Language an index into an entry's texts, so both enums must keep the tables'
// order. The text functions choose a form, then pass it to fill, which builds the string;
// messageOfKey goes the other way, from key to id, and needs the table sorted by key.
static_assert(CATALOG_LANGUAGE_COUNT == 2, "a Language for every language of the catalog");

namespace {

const CatalogEntry& entryOf(MessageId id) { return CATALOG[static_cast<int>(id)]; }

// The form of a message in the language; form 0 of any message is its first.
const char* formOf(Language language, MessageId id, int form) {
    const char* message = entryOf(id).texts[static_cast<int>(language)];
    // The forms lie end to end, so "a\0b" has form 1 at offset 2. Nothing here stops at the last
    // form: the caller must pass a form that exists.
    for (int i = 0; i < form; ++i) message += std::strlen(message) + 1;
    return message;
}

// The form of the message that the language's rule gives the count n; a rule that names
// no form of the language takes its last.
int pluralForm(Language language, MessageId id, uint64_t n) {
    if (!entryOf(id).plural) return 0;
    const int l = static_cast<int>(language);
    const int form = catalogPluralForm(l, n);
    // Keeps formOf inside the string: with two forms, a rule that gives 5 or -1 yields form 1.
    return form >= 0 && form < CATALOG_PLURAL_COUNTS[l] ? form : CATALOG_PLURAL_COUNTS[l] - 1;
}

// One pass over the message: a value is appended unscanned, so braces within it come out as they
// are.
template <typename Args>
std::string fill(const char* message, const Args& args) {
    std::string out;
    for (const char* at = message; *at != '\0'; ++at) {
        // Tested before arguments, so that "{{n}}" gives "{n}" and looks up nothing.
        if ((*at == '{' || *at == '}') && at[1] == *at) {
            out += *at++;
            continue;
        }
        const char* end = *at == '{' ? std::strchr(at, '}') : nullptr;
        if (end == nullptr) {
            out += *at;
            continue;
        }
        const std::string name(at + 1, end);
        auto arg = std::find_if(args.begin(), args.end(), [&](const MessageArg& a) { return name == a.name; });
        out += arg == args.end() ? std::string(at, end + 1) : arg->value;
        // Stops on the closing brace, which the loop's own step then passes.
        at = end;
    }
    return out;
}

}  // namespace

const char* languageCode(Language language) { return CATALOG_LANGUAGE_CODES[static_cast<int>(language)]; }

bool languageOfCode(const std::string& code, Language* out) {
    for (Language language : {Language::ENGLISH, Language::JAPANESE}) {
        if (code == languageCode(language)) {
            *out = language;
            return true;
        }
    }
    return false;
}

std::string text(Language language, MessageId id, std::initializer_list<MessageArg> args) {
    return fill(formOf(language, id, 0), args);
}

std::string text(Language language, MessageId id, const std::vector<MessageArg>& args) {
    return fill(formOf(language, id, 0), args);
}

std::string pluralText(Language language, MessageId id, uint64_t n, std::initializer_list<MessageArg> args) {
    return fill(formOf(language, id, pluralForm(language, id, n)), args);
}

std::string pluralText(Language language, MessageId id, uint64_t n, const std::vector<MessageArg>& args) {
    return fill(formOf(language, id, pluralForm(language, id, n)), args);
}

bool isPlural(MessageId id) { return entryOf(id).plural; }

const char* messageKey(MessageId id) { return entryOf(id).key; }

const char* messageArguments(MessageId id) { return entryOf(id).arguments; }

bool messageOfKey(const std::string& key, MessageId* out) {
    const CatalogEntry* end = CATALOG + MESSAGE_COUNT;
    // Compares bytes, the order in which the generator's std::map wrote the keys.
    const CatalogEntry* found = std::lower_bound(CATALOG, end, key, [](const CatalogEntry& entry, const std::string& k) {
        return entry.key < k;
    });
    if (found == end || found->key != key) return false;
    *out = static_cast<MessageId>(found - CATALOG);
    return true;
}

std::string messagesJson(Language language, const std::string& prefix) {
    nlohmann::ordered_json labels = nlohmann::ordered_json::object();
    for (const CatalogEntry& entry : CATALOG) {
        if (std::strncmp(entry.key, prefix.c_str(), prefix.size()) == 0) {
            // Read as a C string up to the first NUL, so a plural message gives only its first
            // form; doubled braces stay doubled.
            labels[entry.key] = entry.texts[static_cast<int>(language)];
        }
    }
    return labels.dump();
}
