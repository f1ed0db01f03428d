// The message catalog: messages by key in both languages, their arguments filled in,
// the plural forms of a count, and the labels as JSON.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "i18n/catalog.h"

namespace {

// The completeness test runs each message through this list, so a language missing here would have
// its texts go unchecked there.
const Language LANGUAGES[] = {Language::ENGLISH, Language::JAPANESE};

// The arguments a message takes, each filled with a value of its own name.
std::vector<MessageArg> argumentsOf(MessageId id, std::set<std::string>* names) {
    std::vector<MessageArg> args;
    const std::string list = messageArguments(id);
    // For "rule,count" the first pass takes 0 to 4 and moves on to 5; the second finds no comma,
    // takes up to 10 and sets from to 11, which ends the loop. An empty list gives no arguments.
    for (std::size_t from = 0; from < list.size();) {
        std::size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        auto name = names->insert(list.substr(from, comma - from)).first;
        args.push_back(MessageArg{name->c_str(), "<" + *name + ">"});
        from = comma + 1;
    }
    return args;
}

}  // namespace

TEST(Catalog, FillsNamedArgumentsAndKeepsLiteralBraces) {
    EXPECT_EQ(text(Language::ENGLISH, MessageId::CHECK_RULE_TOO_FEW_PARTS, {{"rule", "2"}, {"count", "3"}}),
              "rule 2 has 3 parts, not four; write it as state,symbol,action,next/");
    // The arguments come in the opposite order to the call above, so they must be matched by name,
    // not by position.
    EXPECT_EQ(text(Language::JAPANESE, MessageId::CHECK_RULE_TOO_FEW_PARTS, {{"count", "3"}, {"rule", "2"}}),
              "規則2の項目が3個しかありません。「状態,値,動作,次状態/」の4項目で書いてください。");
    // An argument the call lacks stays visible; one the message does not name is ignored.
    EXPECT_EQ(text(Language::ENGLISH, MessageId::CHECK_SENTENCES, {{"first", "a"}, {"other", "x"}}), "a; {then}");
}

TEST(Catalog, EveryMessageHasBothLanguagesWithItsArgumentsFilled) {
    // The cast relies on the ids running from 0 to MESSAGE_COUNT - 1 without gaps.
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
        const MessageId id = static_cast<MessageId>(i);
        std::set<std::string> names;
        const std::vector<MessageArg> args = argumentsOf(id, &names);
        for (Language language : LANGUAGES) {
            const std::string said = text(language, id, args);
            EXPECT_FALSE(said.empty()) << messageKey(id);
            for (const std::string& name : names) EXPECT_NE(said.find("<" + name + ">"), std::string::npos) << messageKey(id);
            // The filled values hold no braces, so one left here comes from the message itself,
            // such as a placeholder that messageArguments() does not list.
            EXPECT_EQ(said.find_first_of("{}"), std::string::npos) << messageKey(id) << ": " << said;
            // Every form of a plural message, as counts of none, one and many choose them.
            for (uint64_t count : {0u, 1u, 2u, 11u}) {
                // Leaves only the loop over counts; the other language is still checked.
                if (!isPlural(id)) break;
                // The number only chooses the form, while the text shown for it is still
                // "<count>". So the singular form must name its arguments too.
                const std::string form = pluralText(language, id, count, args);
                for (const std::string& name : names) {
                    EXPECT_NE(form.find("<" + name + ">"), std::string::npos) << messageKey(id) << " " << count;
                }
            }
        }
        // The key must lead back to the same id, which also fails if two messages share a key.
        MessageId found{};
        ASSERT_TRUE(messageOfKey(messageKey(id), &found));
        EXPECT_EQ(found, id);
    }
    MessageId none{};
    EXPECT_FALSE(messageOfKey("check.no_such_key", &none));
    EXPECT_FALSE(messageOfKey("", &none));
}

TEST(Catalog, SaysACountInItsLanguagesPluralForms) {
    const MessageId halted = MessageId::TESTS_GOT_HALTED;
    ASSERT_TRUE(isPlural(halted));
    EXPECT_FALSE(isPlural(MessageId::CHECK_REPEATED));
    EXPECT_EQ(pluralText(Language::ENGLISH, halted, 1, {{"count", "1"}}), "halted after 1 rule application");
    // Zero takes the English plural, 21 shows that a final digit of 1 does not make a singular,
    // and the last value is the largest a uint64_t holds.
    for (uint64_t many : {0ull, 2ull, 21ull, 18446744073709551615ull}) {
        const std::string count = std::to_string(many);
        EXPECT_EQ(pluralText(Language::ENGLISH, halted, many, {{"count", count}}),
                  "halted after " + count + " rule applications");
        EXPECT_EQ(pluralText(Language::JAPANESE, halted, many, {{"count", count}}), "規則を" + count + "回適用して停止");
    }
    EXPECT_EQ(pluralText(Language::JAPANESE, halted, 1, {{"count", "1"}}), "規則を1回適用して停止");
    // A message without plural forms has its one text for any count.
    EXPECT_EQ(pluralText(Language::ENGLISH, MessageId::CHECK_REPEATED, 1, {{"count", "1"}}),
              "the file has 1 of these, the first here");
    // text() gives a plural message's first form; the labels as JSON do too.
    EXPECT_EQ(text(Language::ENGLISH, halted, {{"count", "1"}}), "halted after 1 rule application");
    // The JSON labels keep their placeholders unfilled, and a full key works as its own prefix.
    EXPECT_EQ(nlohmann::json::parse(messagesJson(Language::ENGLISH, "tests.got.halted"))["tests.got.halted"],
              "halted after {count} rule application");
}

TEST(Catalog, NamesItsLanguagesByCode) {
    EXPECT_STREQ(languageCode(Language::ENGLISH), "en");
    EXPECT_STREQ(languageCode(Language::JAPANESE), "ja");
    // Starts as English so that the first lookup has to change it, and the second has to change it
    // back.
    Language language = Language::ENGLISH;
    EXPECT_TRUE(languageOfCode("ja", &language));
    EXPECT_EQ(language, Language::JAPANESE);
    EXPECT_TRUE(languageOfCode("en", &language));
    EXPECT_EQ(language, Language::ENGLISH);
    // A code must match whole; a longer one that begins with a known code is refused.
    EXPECT_FALSE(languageOfCode("ja_JP", &language));
    EXPECT_FALSE(languageOfCode("", &language));
}

TEST(Catalog, GivesTheMessagesOfAPrefixAsJson) {
    const nlohmann::json parts = nlohmann::json::parse(messagesJson(Language::JAPANESE, "check.part."));
    // Comparing whole objects also fails on an extra key, while the order of the keys does not
    // matter.
    EXPECT_EQ(parts, nlohmann::json({{"check.part.action", "動作"},
                                     {"check.part.next", "次状態"},
                                     {"check.part.state", "状態"},
                                     {"check.part.symbol", "値"}}));
    const nlohmann::json all = nlohmann::json::parse(messagesJson(Language::ENGLISH, ""));
    // Keys are unique in a JSON object, so two messages with one key would make the size fall
    // short.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(MESSAGE_COUNT));
    EXPECT_EQ(all["check.repeated"], "the file has {count} of these, the first here");
    // A prefix that matches nothing must still give valid JSON, since parse() throws on empty
    // text.
    EXPECT_TRUE(nlohmann::json::parse(messagesJson(Language::ENGLISH, "page.")).empty());
}
