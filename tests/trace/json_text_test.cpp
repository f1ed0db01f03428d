// The JSON of the preloaded page's script: it reads back as the value it was made from,
// and no text in it can end or change the script around it.
#include <gtest/gtest.h>

#include <string>

#include "tools/json_text.h"

TEST(JsonTextTest, NoTextEndsTheScriptAndTheValueReadsBack) {
    const nlohmann::json value = {{"name", "</script><!-- a & b -->\n\"quoted\" \\ テープ.txt"}, {"bytes", "cTA"}};
    const std::string text = scriptJson(value);
    EXPECT_EQ(text.find_first_of("<>&\n"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(text), value);
}

TEST(JsonTextTest, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
    EXPECT_EQ(nlohmann::json::parse(scriptJson(std::string("a\xff" "b"))), "a\xEF\xBF\xBD" "b");
}
