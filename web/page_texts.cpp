// The browser page's own words and the choice of its language.
#include "web/page_texts.h"

#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "interpreter/player.h"
#include "machine/program_text.h"

namespace {

// Both ways to a page text, the whole label set as JSON and a single PageTextRequest, pass the
// same key prefix test and get the same common arguments. A request is built up by begin, then add
// or addItem, and text only reads it, so one request can be rendered again in another language.
constexpr const char PAGE_PREFIX[] = "page.";

bool isPageMessage(MessageId id) { return std::strncmp(messageKey(id), PAGE_PREFIX, sizeof PAGE_PREFIX - 1) == 0; }

// The arguments every page text may name.
void addPageArguments(std::vector<MessageArg>& args) {
    args.push_back({"limit", std::to_string(PROGRAM_TEXT_SIZE - 1)});
    args.push_back({"end_displays", groupedNumber(END_RUN_DISPLAYS)});
}

// Folds from the left: the first item makes the list, and each later one wraps the list so far. No
// items give an empty string.
std::string listText(Language language, const std::vector<std::string>& items) {
    std::string list;
    for (const std::string& item : items) {
        list = list.empty() ? text(language, MessageId::PAGE_LIST_FIRST, {{"item", item}})
                            : text(language, MessageId::PAGE_LIST_MORE, {{"list", list}, {"item", item}});
    }
    return list;
}

}  // namespace

Language pageLanguage(const std::string& linkCode, const std::string& keptCode, const std::string& readerFirst) {
    Language chosen = Language::ENGLISH;
    if (languageOfCode(linkCode, &chosen) || languageOfCode(keptCode, &chosen)) return chosen;
    // OR with 0x20 folds ASCII capitals, so "JA-jp" passes; the third character must be a
    // separator, so "jav" does not.
    const bool japanese = readerFirst.size() >= 2 && (readerFirst[0] | 0x20) == 'j' && (readerFirst[1] | 0x20) == 'a' &&
                          (readerFirst.size() == 2 || readerFirst[2] == '-' || readerFirst[2] == '_');
    return japanese ? Language::JAPANESE : Language::ENGLISH;
}

std::string pageLabelsJson(Language language) {
    std::vector<MessageArg> args;
    addPageArguments(args);
    nlohmann::json labels = nlohmann::json::object();
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
        const MessageId id = static_cast<MessageId>(i);
        if (isPageMessage(id)) labels[messageKey(id)] = text(language, id, args);
    }
    return labels.dump();
}

void PageTextRequest::begin(const std::string& key) {
    key_ = key;
    args_.clear();
}

// The list flag counts only when the name is new; a later call under that name keeps the first
// one's kind.
PageTextRequest::Arg& PageTextRequest::argNamed(const std::string& name, bool list) {
    for (Arg& arg : args_) {
        if (arg.name == name) return arg;
    }
    args_.push_back({name, {}, list});
    return args_.back();
}

void PageTextRequest::add(const std::string& name, const std::string& value) { argNamed(name, false).items = {value}; }

void PageTextRequest::addItem(const std::string& name, const std::string& item) {
    argNamed(name, true).items.push_back(item);
}

std::string PageTextRequest::text(Language language) const {
    MessageId id{};
    if (!messageOfKey(key_, &id) || !isPageMessage(id)) return std::string();
    std::vector<MessageArg> filled;
    for (const Arg& arg : args_) {
        // front() needs an item, which add and addItem both leave behind.
        filled.push_back({arg.name.c_str(), arg.list ? listText(language, arg.items) : arg.items.front()});
    }
    addPageArguments(filled);
    // The :: reaches the catalog's function, which the member of the same name hides.
    return ::text(language, id, filled);
}
