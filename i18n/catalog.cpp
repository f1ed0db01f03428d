// The catalog's look-ups and the filling in of arguments.
#include "i18n/catalog.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "i18n/catalog_table.h"

static_assert(CATALOG_LANGUAGE_COUNT == 2, "a Language for every language of the catalog");

namespace {

const CatalogEntry& entryOf(MessageId id) { return CATALOG[static_cast<int>(id)]; }

template <typename Args>
std::string fill(Language language, MessageId id, const Args& args) {
    const char* message = entryOf(id).texts[static_cast<int>(language)];
    std::string out;
    for (const char* at = message; *at != '\0'; ++at) {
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
    return fill(language, id, args);
}

std::string text(Language language, MessageId id, const std::vector<MessageArg>& args) {
    return fill(language, id, args);
}

const char* messageKey(MessageId id) { return entryOf(id).key; }

const char* messageArguments(MessageId id) { return entryOf(id).arguments; }

bool messageOfKey(const std::string& key, MessageId* out) {
    const CatalogEntry* end = CATALOG + MESSAGE_COUNT;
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
            labels[entry.key] = entry.texts[static_cast<int>(language)];
        }
    }
    return labels.dump();
}
