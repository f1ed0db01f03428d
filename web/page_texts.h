// The browser page's own words, from the message catalog: its labels in the language
// the reader chose, the texts with arguments that it asks for (the byte counter, the
// note of characters code page 932 cannot hold, the link's notes, the names of the
// breakpoint buttons), and the choice of its language.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "i18n/catalog.h"

// The page's language: a link's l ("ja" or "en") wins, then the one kept in the
// browser's storage, then the reader's first language (navigator.languages[0]):
// Japanese when that is Japanese ("ja", "ja-JP"), English otherwise.
Language pageLanguage(const std::string& linkCode, const std::string& keptCode, const std::string& readerFirst);

// {"page.editor.load":"読み込む",...}: every message whose key begins with "page.", with
// the arguments that any page text may name filled in: limit (the bytes of text a load
// reads) and end_displays (the most displays End runs a press).
std::string pageLabelsJson(Language language);

// The page message of key with args, a JSON object whose values are strings, numbers
// or lists of strings (a list becomes its items quoted and joined as the language
// writes them), and the arguments of every page text. Empty for a key that is no page
// message.
std::string pageText(Language language, const std::string& key, const nlohmann::json& args);
