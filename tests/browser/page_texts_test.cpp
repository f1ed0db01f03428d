// The browser page's own words: the choice of its language, its labels in both
// languages, and the texts with arguments it asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "web/page_texts.h"

namespace {

// Checks the browser page's language choice, its label sets and its messages with arguments,
// mostly through tables of inputs and expected results. The tests share no state. The label test
// parses the JSON of both languages and compares their keys, while the message test fills one
// request object row by row and reads it in both languages.
TEST(PageLanguageTest, TheLinkWinsThenStorageThenTheReadersFirstLanguage) {
    struct Case {
        const char* link;
        const char* kept;
        const char* reader;
        Language want;
    };
    // The reader's language matches by its primary tag in any case: "JA-jp" gives Japanese, but
    // "jam" does not, though it starts with the same letters. A kept value has to be the exact
    // code, so "ja-JP" there is passed over and the reader's "en" decides.
    const Case cases[] = {
        {"", "", "ja", Language::JAPANESE},
        {"", "", "ja-JP", Language::JAPANESE},
        {"", "", "JA-jp", Language::JAPANESE},
        {"", "", "en-US", Language::ENGLISH},
        {"", "", "jam", Language::ENGLISH},
        {"", "", "fr", Language::ENGLISH},
        {"", "", "", Language::ENGLISH},
        {"", "en", "ja-JP", Language::ENGLISH},
        {"", "ja", "en-US", Language::JAPANESE},
        {"ja", "en", "en-US", Language::JAPANESE},
        {"en", "ja", "ja", Language::ENGLISH},
        // Codes that are neither are passed over.
        {"jp", "", "ja", Language::JAPANESE},
        {"xx", "yy", "en", Language::ENGLISH},
        {"", "ja-JP", "en", Language::ENGLISH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageLanguage(c.link, c.kept, c.reader), c.want) << c.link << " " << c.kept << " " << c.reader;
    }
}

TEST(PageTextsTest, TheLabelsAreThePageMessagesOfALanguageWithThePagesArguments) {
    const nlohmann::json english = nlohmann::json::parse(pageLabelsJson(Language::ENGLISH));
    const nlohmann::json japanese = nlohmann::json::parse(pageLabelsJson(Language::JAPANESE));
    // Without a lower bound, two empty objects would pass the loop below without checking
    // anything.
    ASSERT_GT(english.size(), 20u);
    // Equal sizes, together with the loop finding each English key in the Japanese set, prove that
    // both languages have the same keys.
    ASSERT_EQ(english.size(), japanese.size());
    for (const auto& [key, value] : english.items()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(key.rfind("page.", 0), 0u) << key;
        ASSERT_TRUE(japanese.contains(key)) << key;
        EXPECT_FALSE(value.get<std::string>().empty()) << key;
    }
    EXPECT_EQ(english["page.editor.load"], "load");
    EXPECT_EQ(japanese["page.editor.load"], "読み込む");
    EXPECT_EQ(japanese["page.run.back"], "1表示戻る");
    // Only a fragment is compared, so the rest of the sentence may change; the number must already
    // be filled in, with its commas.
    EXPECT_NE(english["page.keys"].get<std::string>().find("at most 10,000,000 displays"), std::string::npos);
    EXPECT_NE(japanese["page.keys"].get<std::string>().find("最大10,000,000表示"), std::string::npos);
    // A language's own name is the same in both.
    EXPECT_EQ(japanese["page.language.en"], "English");
    EXPECT_EQ(english["page.language.ja"], "日本語");
}

TEST(PageTextsTest, TextsWithArgumentsInBothLanguages) {
    struct Arg {
        const char* name;
        std::vector<std::string> items;  // more than one, or none, for a list
        // Needed because a list of one item looks just like a plain value: the "€" row has a
        // single item but must go through addItem.
        bool list;
    };
    struct Case {
        const char* key;
        std::vector<Arg> args;
        const char* english;
        const char* japanese;
    };
    // The 999 in the byte counts is not passed by the rows: with only size 1000 given, the text is
    // "1000 / 999 bytes". A list is joined in each language's own way, with commas between quoted
    // items in English and adjacent brackets in Japanese.
    const Case cases[] = {
        {"page.editor.bytes", {{"size", {"1000"}, false}}, "1000 / 999 bytes", "1000 / 999 バイト"},
        {"page.editor.rejected", {{"chars", {"€"}, true}},
         "Code page 932 cannot hold \"€\": marked in the text, and left out of the machine.",
         "「€」はShift_JIS（CP932）にない文字です。テキストに印を付け、マシンからは除きました。"},
        {"page.editor.rejected", {{"chars", {"😀", "ä", "€"}, true}},
         "Code page 932 cannot hold \"😀\", \"ä\", \"€\": marked in the text, and left out of the machine.",
         "「😀」「ä」「€」はShift_JIS（CP932）にない文字です。テキストに印を付け、マシンからは除きました。"},
        {"page.link.copied_display", {{"display", {"518"}, false}},
         "The link to this machine at display 518 is copied, and in the address bar.",
         "このマシンの表示518へのリンクをコピーしました。アドレスバーにもあります。"},
        // Braces and line breaks in a value are the value's.
        {"page.tape.state_breakpoint", {{"state", {"q{1}\n"}, false}},
         "state q{1}\n, read here: pause where the machine enters it",
         "状態「q{1}\n」（ここを読んでいます）：この状態になるところで止める"},
        // A page argument given by the call is the call's; a value given again replaces it.
        {"page.editor.bytes", {{"size", {"3"}, false}, {"limit", {"x"}, false}}, "3 / x bytes", "3 / x バイト"},
        {"page.editor.bytes", {{"size", {"3"}, false}, {"size", {"4"}, false}}, "4 / 999 bytes", "4 / 999 バイト"},
        // An argument the call lacks stays visible.
        {"page.editor.bytes", {}, "{size} / 999 bytes", "{size} / 999 バイト"},
        // Only page messages.
        {"check.tab", {{"token", {"q0"}, false}}, "", ""},
        {"page.no_such_key", {}, "", ""},
    };
    // One request serves all rows, so begin must drop the arguments of the row before. The row
    // that sets limit to "x" is followed by one that expects 999 again, and the row without
    // arguments expects {size} unfilled.
    PageTextRequest request;
    for (const Case& c : cases) {
        request.begin(c.key);
        for (const Arg& arg : c.args) {
            for (const std::string& item : arg.items) {
                // Repeated addItem calls under one name extend the list, whereas a repeated add
                // replaces the value: size 3 then 4 gives "4 / 999 bytes".
                if (arg.list) request.addItem(arg.name, item);
                else request.add(arg.name, item);
            }
        }
        // Both languages are read from the same filled request, so text must leave its arguments
        // in place.
        EXPECT_EQ(request.text(Language::ENGLISH), c.english) << c.key;
        EXPECT_EQ(request.text(Language::JAPANESE), c.japanese) << c.key;
    }
}

}  // namespace
