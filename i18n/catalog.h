// The program's own words in English and Japanese: one catalog, i18n/en.po and
// i18n/ja.po, made into a table at build time, so that every front end (the trace
// tool, the browser page's WebAssembly, the window) carries it with no file to read.
// Messages are found by stable keys (MessageId, one per key) and take named arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "i18n/message_ids.h"

enum class Language { ENGLISH, JAPANESE };

// "en" or "ja".
const char* languageCode(Language language);
// The language of a code, exactly "en" or "ja"; false for any other.
bool languageOfCode(const std::string& code, Language* out);

struct MessageArg {
    const char* name;
    std::string value;  // UTF-8
};

// The message in the language with each {name} replaced by the value of the argument
// of that name, and {{ and }} as single braces. An argument the message names but the
// call lacks stays as {name}, visibly.
std::string text(Language language, MessageId id, std::initializer_list<MessageArg> args = {});
std::string text(Language language, MessageId id, const std::vector<MessageArg>& args);

// The same for a message that says a count n: the form that the language's plural rule
// gives n (in English, one form for 1 and another for any other count), its arguments
// filled in as text() fills them (n among them when the message shows it). Of a message
// without plural forms, its one text.
std::string pluralText(Language language, MessageId id, uint64_t n, std::initializer_list<MessageArg> args);
std::string pluralText(Language language, MessageId id, uint64_t n, const std::vector<MessageArg>& args);
// Whether a message has plural forms; text() gives the first of them.
bool isPlural(MessageId id);

// The key of a message, such as "check.rule.too_few_parts".
const char* messageKey(MessageId id);
// The names of the arguments it takes, sorted, joined by "," ("" for none).
const char* messageArguments(MessageId id);
// The message of a key; false when there is none.
bool messageOfKey(const std::string& key, MessageId* out);

// {"key":"text",...}: the messages whose keys begin with prefix, in the language, their
// arguments left as {name}; for a front end that fetches all its labels at once.
std::string messagesJson(Language language, const std::string& prefix);
