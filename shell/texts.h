// The texts the window shows, as UTF-16: the core's CP932 texts, and the program's own
// messages from the catalog in the user's language.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "i18n/catalog.h"

// A CP932 text as the window shows it.
std::wstring wideFromCp932(const char* text);

// A UTF-8 text (the catalog's) as the window shows it.
std::wstring wideFromUtf8(const std::string& text);

// The user's UI language when it is Japanese, and English otherwise: the language of
// the messages.
Language userLanguage();

// A message of the catalog in the user's language; and one that says a count n in the
// language's plural forms, with its arguments.
std::wstring messageText(MessageId id);
std::wstring pluralMessageText(MessageId id, uint64_t n, std::initializer_list<MessageArg> args);
