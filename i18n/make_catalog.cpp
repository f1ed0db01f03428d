// Makes the message catalog's C++ table from gettext .po files, one per language, and
// refuses a catalog that is not complete: every key in every language, each message
// with the same arguments in all of them. Run on the build host.
//   make_catalog OUT_HEADER OUT_SOURCE CODE=FILE.po...
// The first language given is the table's first. Keys (msgid) are stable identifiers
// such as check.rule.too_few_parts; a message (msgstr) names its arguments as {name},
// and writes {{ and }} for a brace of its own. A message that says a count has plural
// forms as gettext writes them: msgid_plural (the key again) and msgstr[0], msgstr[1]...,
// as many as the header's Plural-Forms gives its language, whose plural= expression
// (C syntax, of n) becomes the C++ that picks the form.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string key;
    std::string pluralKey;           // msgid_plural
    std::vector<std::string> forms;  // msgstr, or msgstr[0], msgstr[1]...
    bool plural = false;
    int line = 0;
    bool fuzzy = false;
};

struct Language {
    std::string code;
    std::string path;
    std::vector<Entry> entries;
    // From the header's Plural-Forms; without it, one form.
    int pluralCount = 1;
    std::string pluralRule = "0";
};

// Complaints in the compilers' form, FILE:LINE: message; any one fails the build.
struct Complaints {
    int count = 0;
    void add(const std::string& path, int line, const std::string& what) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, what.c_str());
        ++count;
    }
};

// The text of a quoted .po string at line[at] (a '"'), unescaped; false when malformed.
bool unquote(const std::string& line, std::size_t at, std::string& out) {
    if (at >= line.size() || line[at] != '"') return false;
    for (std::size_t i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') return line.find_first_not_of(" \t\r", i + 1) == std::string::npos;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == line.size()) return false;
        const char e = line[i];
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == '"' || e == '\\') out += e;
        else return false;
    }
    return false;
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0; }

// A msgstr line of the entry: "msgstr " for a message of one form, "msgstr[N] " for
// the form N of a message with plural forms, which come in order. Returns the form it
// begins, or null when the line is none of these.
std::string* readForm(Entry& entry, const std::string& line, const std::string& path, int number,
                      Complaints& complaints) {
    std::size_t at = 7;
    if (startsWith(line, "msgstr[")) {
        const std::size_t close = line.find("] ");
        if (close == std::string::npos || line.compare(7, close - 7, std::to_string(entry.forms.size())) != 0) {
            complaints.add(path, number, "msgstr[" + std::to_string(entry.forms.size()) + "] belongs here");
            return nullptr;
        }
        if (!entry.plural) complaints.add(path, number, "msgstr[N] without msgid_plural");
        at = close + 2;
    } else if (!startsWith(line, "msgstr ") || !entry.forms.empty()) {
        return nullptr;
    } else if (entry.plural) {
        complaints.add(path, number, "a message with msgid_plural takes msgstr[0], msgstr[1]...");
    }
    entry.forms.emplace_back();
    if (!unquote(line, at, entry.forms.back())) complaints.add(path, number, "a malformed msgstr");
    return &entry.forms.back();
}

// Reads one .po file: entries of msgid (and msgid_plural) and msgstr (or msgstr[N]),
// each a string continued on the lines after it; comments, flags (#, fuzzy) and blank
// lines between entries.
bool readPo(Language& language, Complaints& complaints) {
    std::ifstream in(language.path, std::ios::binary);
    if (!in) {
        complaints.add(language.path, 0, "cannot be read");
        return false;
    }
    std::string line;
    int number = 0;
    Entry entry;
    std::string* open = nullptr;  // the string that a continuation line extends
    bool fuzzyNext = false;
    auto finish = [&]() {
        if (entry.line != 0) language.entries.push_back(entry);
        entry = Entry();
        open = nullptr;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string piece;
        if (line.empty() || (line[0] == '#' && !startsWith(line, "#,"))) {
            open = nullptr;
        } else if (startsWith(line, "#,")) {
            fuzzyNext = fuzzyNext || line.find("fuzzy") != std::string::npos;
        } else if (startsWith(line, "msgid ")) {
            finish();
            entry.line = number;
            entry.fuzzy = fuzzyNext;
            fuzzyNext = false;
            if (!unquote(line, 6, entry.key)) complaints.add(language.path, number, "a malformed msgid");
            open = &entry.key;
        } else if (startsWith(line, "msgid_plural ") && entry.line != 0 && open == &entry.key) {
            entry.plural = true;
            if (!unquote(line, 13, entry.pluralKey)) complaints.add(language.path, number, "a malformed msgid_plural");
            open = &entry.pluralKey;
        } else if (startsWith(line, "msgstr") && entry.line != 0) {
            open = readForm(entry, line, language.path, number, complaints);
            if (open == nullptr) complaints.add(language.path, number, "a msgstr out of place: " + line);
        } else if (line[0] == '"' && open != nullptr && unquote(line, 0, piece)) {
            *open += piece;
        } else {
            complaints.add(language.path, number, "not a line of a catalog entry: " + line);
        }
    }
    finish();
    return true;
}

// The argument names of a message, or a complaint about a brace that opens nothing.
bool argumentsOf(const std::string& text, std::set<std::string>& names, std::string& why) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] == '{' || text[i] == '}') && i + 1 < text.size() && text[i + 1] == text[i]) {
            ++i;
            continue;
        }
        if (text[i] == '}') {
            why = "a \"}\" without \"{\" (write \"}}\" for a brace)";
            return false;
        }
        if (text[i] != '{') continue;
        const std::size_t end = text.find('}', i);
        const std::string name = end == std::string::npos ? std::string() : text.substr(i + 1, end - i - 1);
        if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            why = "\"{\" opens no argument name of a-z, 0-9 and _ (write \"{{\" for a brace)";
            return false;
        }
        names.insert(name);
        i = end;
    }
    return true;
}

bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t need = 0;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b >= 0xE0 && b <= 0xEF) need = 2;
        else if (b >= 0xF0 && b <= 0xF4) need = 3;
        else if (b >= 0x80) return false;
        for (std::size_t k = 1; k <= need; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += need + 1;
    }
    return true;
}

// The C++ name of a key: check.rule.too_few_parts is CHECK_RULE_TOO_FEW_PARTS.
std::string identifierOf(const std::string& key) {
    std::string out;
    for (char c : key) out += c == '.' ? '_' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return out;
}

bool validKey(const std::string& key) {
    return !key.empty() && key[0] >= 'a' && key[0] <= 'z' && key.back() != '.' &&
           key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.") == std::string::npos &&
           key.find("..") == std::string::npos;
}

// The header's Plural-Forms, "nplurals=N; plural=EXPR;", into the language; the
// expression may hold only n, numbers, parentheses, spaces and C's operators, so that
// it can stand in the C++ table as it is.
void readPluralForms(Language& language, const std::string& header, int line, Complaints& complaints) {
    const std::size_t at = header.find("Plural-Forms:");
    if (at == std::string::npos) return;
    const std::string value = header.substr(at, header.find('\n', at) - at);
    const std::size_t count = value.find("nplurals=");
    const std::size_t rule = value.find("plural=", count == std::string::npos ? 0 : count + 9);
    if (count == std::string::npos || rule == std::string::npos) {
        complaints.add(language.path, line, "Plural-Forms is not \"nplurals=N; plural=EXPR;\"");
        return;
    }
    language.pluralCount = std::atoi(value.c_str() + count + 9);
    language.pluralRule = value.substr(rule + 7, value.find(';', rule) - rule - 7);
    if (language.pluralCount < 1 || language.pluralRule.empty() ||
        language.pluralRule.find_first_not_of("n0123456789 ()?:!=<>&|+-*/%") != std::string::npos) {
        complaints.add(language.path, line, "Plural-Forms has no count from 1 or an expression of n: " + value);
        language.pluralCount = 1;
        language.pluralRule = "0";
    }
}

// Each form of an entry: not empty, UTF-8, and as many as its language has when the
// message says a count.
void checkForms(const Language& language, const Entry& entry, Complaints& complaints) {
    if (entry.plural && entry.pluralKey != entry.key) {
        complaints.add(language.path, entry.line, entry.key + ": its msgid_plural is not its key");
    }
    const std::size_t wanted = entry.plural ? static_cast<std::size_t>(language.pluralCount) : 1;
    if (entry.forms.size() != wanted) {
        complaints.add(language.path, entry.line, entry.key + " has " + std::to_string(entry.forms.size()) +
                                                      " forms, not the " + std::to_string(wanted) + " of its language");
    }
    for (const std::string& form : entry.forms) {
        if (form.empty()) complaints.add(language.path, entry.line, entry.key + " has no text");
        if (!validUtf8(form)) complaints.add(language.path, entry.line, entry.key + " is not UTF-8");
    }
}

// One language's entries by key, with its header checked: the language it declares,
// UTF-8 as its charset, and its plural forms.
std::map<std::string, const Entry*> checkLanguage(Language& language, Complaints& complaints) {
    std::map<std::string, const Entry*> byKey;
    bool header = false;
    for (const Entry& entry : language.entries) {
        if (entry.key.empty()) {
            header = true;
            const std::string text = entry.forms.empty() ? std::string() : entry.forms[0];
            if (text.find("Language: " + language.code + "\n") == std::string::npos) {
                complaints.add(language.path, entry.line, "the header names another language than " + language.code);
            }
            if (text.find("charset=UTF-8") == std::string::npos) {
                complaints.add(language.path, entry.line, "the header's charset is not UTF-8");
            }
            readPluralForms(language, text, entry.line, complaints);
            break;
        }
    }
    for (const Entry& entry : language.entries) {
        if (entry.key.empty()) continue;
        if (!validKey(entry.key)) complaints.add(language.path, entry.line, "the key \"" + entry.key + "\" is not of a-z, 0-9, _ and .");
        if (entry.fuzzy) complaints.add(language.path, entry.line, entry.key + " is marked fuzzy");
        checkForms(language, entry, complaints);
        if (!byKey.emplace(entry.key, &entry).second) complaints.add(language.path, entry.line, entry.key + " is given twice");
    }
    if (!header) complaints.add(language.path, 1, "no header entry (msgid \"\")");
    return byKey;
}

// The argument names of an entry, the same in each of its forms.
bool entryArguments(const Entry& entry, std::set<std::string>& names, std::string& why) {
    for (std::size_t i = 0; i < entry.forms.size(); ++i) {
        std::set<std::string> form;
        if (!argumentsOf(entry.forms[i], form, why)) return false;
        if (i == 0) names = form;
        if (form != names) {
            why = "its forms take different arguments";
            return false;
        }
    }
    return true;
}

// Every key of the first language in each other one and the other way round, with the
// same argument names and plural forms in all or none; keys that make the same C++
// name are refused too.
void checkAgreement(const std::vector<Language>& languages,
                    const std::vector<std::map<std::string, const Entry*>>& byKey, Complaints& complaints) {
    std::map<std::string, std::string> identifiers;
    for (const auto& [key, entry] : byKey[0]) {
        auto made = identifiers.emplace(identifierOf(key), key);
        if (!made.second) complaints.add(languages[0].path, entry->line, key + " and " + made.first->second + " make one C++ name");
    }
    std::vector<std::map<std::string, std::set<std::string>>> argumentsByLanguage(languages.size());
    for (std::size_t l = 0; l < languages.size(); ++l) {
        for (const auto& [key, entry] : byKey[l]) {
            std::string why;
            if (!entryArguments(*entry, argumentsByLanguage[l][key], why)) complaints.add(languages[l].path, entry->line, key + ": " + why);
            if (l > 0 && byKey[0].count(key) == 0) complaints.add(languages[l].path, entry->line, key + " is missing in " + languages[0].path);
        }
    }
    for (std::size_t l = 1; l < languages.size(); ++l) {
        for (const auto& [key, entry] : byKey[0]) {
            auto other = byKey[l].find(key);
            if (other == byKey[l].end()) {
                complaints.add(languages[l].path, 1, key + " is missing (" + languages[0].path + ":" + std::to_string(entry->line) + ")");
            } else if (argumentsByLanguage[l][key] != argumentsByLanguage[0][key]) {
                complaints.add(languages[l].path, other->second->line, key + " takes other arguments than in " + languages[0].path);
            } else if (other->second->plural != entry->plural) {
                complaints.add(languages[l].path, other->second->line,
                               key + (entry->plural ? " has no" : " has") + " plural forms, unlike in " + languages[0].path);
            }
        }
    }
}

// A C++ string literal of UTF-8 text: octal escapes for every byte that is not
// printable ASCII, so that no escape runs on into the next character.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    return out + '"';
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
    return out;
}

bool writeHeader(const std::string& path, const std::map<std::string, const Entry*>& keys,
                 const std::vector<Language>& languages) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fputs("// Made by i18n/make_catalog.cpp from the .po files: one identifier per key.\n#pragma once\n\n"
               "#include <cstdint>\n\nenum class MessageId : uint16_t {\n", out);
    for (const auto& [key, entry] : keys) std::fprintf(out, "    %s,  // %s\n", identifierOf(key).c_str(), key.c_str());
    std::fprintf(out, "};\n\nconstexpr int MESSAGE_COUNT = %zu;\nconstexpr int CATALOG_LANGUAGE_COUNT = %zu;\n",
                 keys.size(), languages.size());
    return std::fclose(out) == 0;
}

// The forms of a message, each ended by a NUL as in a .mo file: the table holds them
// as one string.
std::string joinedForms(const Entry& entry) {
    std::string out;
    for (std::size_t i = 0; i < entry.forms.size(); ++i) out += (i ? std::string(1, '\0') : std::string()) + entry.forms[i];
    return out;
}

// Each language's count of forms, and the function that picks one for a count n from
// its Plural-Forms expression.
void writePluralForms(std::FILE* out, const std::vector<Language>& languages) {
    std::fputs("const int CATALOG_PLURAL_COUNTS[CATALOG_LANGUAGE_COUNT] = {", out);
    for (std::size_t l = 0; l < languages.size(); ++l) std::fprintf(out, "%s%d", l ? ", " : "", languages[l].pluralCount);
    std::fputs("};\n\nint catalogPluralForm(int language, const unsigned long long n) {\n    (void)n;\n"
               "    switch (language) {\n", out);
    for (std::size_t l = 0; l < languages.size(); ++l) {
        std::fprintf(out, "        case %zu: return static_cast<int>(%s);  // %s\n", l, languages[l].pluralRule.c_str(),
                     languages[l].code.c_str());
    }
    std::fputs("    }\n    return 0;\n}\n\n", out);
}

bool writeSource(const std::string& path, const std::vector<Language>& languages,
                 const std::vector<std::map<std::string, const Entry*>>& byKey) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fputs("// Made by i18n/make_catalog.cpp from the .po files: every message in every language.\n"
               "#include \"i18n/catalog_table.h\"\n\nconst char* const CATALOG_LANGUAGE_CODES[CATALOG_LANGUAGE_COUNT] = {",
               out);
    for (std::size_t l = 0; l < languages.size(); ++l) std::fprintf(out, "%s%s", l ? ", " : "", literal(languages[l].code).c_str());
    std::fputs("};\n\n", out);
    writePluralForms(out, languages);
    std::fputs("const CatalogEntry CATALOG[MESSAGE_COUNT] = {\n", out);
    for (const auto& [key, entry] : byKey[0]) {
        std::set<std::string> names;
        std::string why;
        entryArguments(*entry, names, why);
        std::fprintf(out, "    {%s, %s, %s, {", literal(key).c_str(), literal(joined(names)).c_str(),
                     entry->plural ? "true" : "false");
        for (std::size_t l = 0; l < languages.size(); ++l) {
            std::fprintf(out, "%s\n        %s", l ? "," : "", literal(joinedForms(*byKey[l].at(key))).c_str());
        }
        std::fputs("}},\n", out);
    }
    std::fputs("};\n", out);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: make_catalog OUT_HEADER OUT_SOURCE CODE=FILE.po...\n", stderr);
        return 2;
    }
    Complaints complaints;
    std::vector<Language> languages;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "make_catalog: %s is not CODE=FILE.po\n", argv[i]);
            return 2;
        }
        languages.push_back(Language{arg.substr(0, equals), arg.substr(equals + 1), {}});
        readPo(languages.back(), complaints);
    }
    std::vector<std::map<std::string, const Entry*>> byKey;
    for (Language& language : languages) byKey.push_back(checkLanguage(language, complaints));
    checkAgreement(languages, byKey, complaints);
    if (complaints.count != 0) {
        std::fprintf(stderr, "make_catalog: the catalog is not complete (%d complaint%s)\n", complaints.count,
                     complaints.count == 1 ? "" : "s");
        return 1;
    }
    if (!writeHeader(argv[1], byKey[0], languages) || !writeSource(argv[2], languages, byKey)) {
        std::fprintf(stderr, "make_catalog: cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
