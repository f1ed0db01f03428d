// The browser page's own words, from the message catalog: its labels in the language
// the reader chose, the texts with arguments that it asks for (the byte counter, the
// note of characters code page 932 cannot hold, the link's notes, the names of the
// breakpoint buttons), and the choice of its language.
#pragma once

#include <string>
#include <vector>

#include "i18n/catalog.h"

// The page's language: a link's l ("ja" or "en") wins, then the one kept in the
// browser's storage, then the reader's first language (navigator.languages[0]):
// Japanese when that is Japanese ("ja", "ja-JP"), English otherwise.
Language pageLanguage(const std::string& linkCode, const std::string& keptCode, const std::string& readerFirst);

// {"page.editor.load":"読み込む",...}: every message whose key begins with "page.", with
// the arguments that any page text may name filled in: limit (the bytes of text a load
// reads) and end_displays (the most displays End runs a press).
std::string pageLabelsJson(Language language);

// A page text, asked for in parts as the page's script hands them over: its key, then
// its arguments one by one (an item goes to the list of its name, which becomes its
// items quoted and joined as the language writes them), then the text, with the
// arguments of every page text too. The text is empty for a key that is no page message.
class PageTextRequest {
public:
    void begin(const std::string& key);
    void add(const std::string& name, const std::string& value);
    void addItem(const std::string& name, const std::string& item);
    std::string text(Language language) const;

private:
    struct Arg {
        std::string name;
        std::vector<std::string> items;  // one value, or the items of a list
        bool list;
    };
    Arg& argNamed(const std::string& name, bool list);

    std::string key_;
    std::vector<Arg> args_;
};
