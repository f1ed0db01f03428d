// The browser page's own words and the choice of its language.
#include "web/page_texts.h"

#include <cstring>
#include <vector>

#include "interpreter/player.h"
#include "machine/program_text.h"

namespace {

constexpr const char PAGE_PREFIX[] = "page.";

bool isPageMessage(MessageId id) { return std::strncmp(messageKey(id), PAGE_PREFIX, sizeof PAGE_PREFIX - 1) == 0; }

// The arguments every page text may name.
void addPageArguments(std::vector<MessageArg>& args) {
    args.push_back({"limit", std::to_string(PROGRAM_TEXT_SIZE - 1)});
    args.push_back({"end_displays", groupedNumber(END_RUN_DISPLAYS)});
}

std::string listText(Language language, const nlohmann::json& items) {
    std::string list;
    for (const nlohmann::json& item : items) {
        const std::string value = item.is_string() ? item.get<std::string>() : item.dump();
        list = list.empty() ? text(language, MessageId::PAGE_LIST_FIRST, {{"item", value}})
                            : text(language, MessageId::PAGE_LIST_MORE, {{"list", list}, {"item", value}});
    }
    return list;
}

}  // namespace

Language pageLanguage(const std::string& linkCode, const std::string& keptCode, const std::string& readerFirst) {
    Language chosen = Language::ENGLISH;
    if (languageOfCode(linkCode, &chosen) || languageOfCode(keptCode, &chosen)) return chosen;
    const bool japanese = readerFirst.size() >= 2 && (readerFirst[0] | 0x20) == 'j' && (readerFirst[1] | 0x20) == 'a' &&
                          (readerFirst.size() == 2 || readerFirst[2] == '-' || readerFirst[2] == '_');
    return japanese ? Language::JAPANESE : Language::ENGLISH;
}

std::string pageLabelsJson(Language language) {
    std::vector<MessageArg> args;
    addPageArguments(args);
    nlohmann::ordered_json labels = nlohmann::ordered_json::object();
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
        const MessageId id = static_cast<MessageId>(i);
        if (isPageMessage(id)) labels[messageKey(id)] = text(language, id, args);
    }
    return labels.dump();
}

std::string pageText(Language language, const std::string& key, const nlohmann::json& args) {
    MessageId id{};
    if (!messageOfKey(key, &id) || !isPageMessage(id)) return std::string();
    // The values live in names and values until the message is filled.
    std::vector<std::string> names;
    std::vector<MessageArg> filled;
    if (args.is_object()) {
        for (const auto& [name, value] : args.items()) {
            names.push_back(name);
            filled.push_back({nullptr, value.is_string() ? value.get<std::string>()
                                       : value.is_array() ? listText(language, value)
                                                          : value.dump()});
        }
    }
    for (std::size_t i = 0; i < filled.size(); ++i) filled[i].name = names[i].c_str();
    addPageArguments(filled);
    return text(language, id, filled);
}
