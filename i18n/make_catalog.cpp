// Makes the message catalog's C++ table from gettext .po files, one per language, and
// refuses a catalog that is not complete: every key in every language, each message
// with the same arguments in all of them. Run on the build host.
//   make_catalog OUT_HEADER OUT_SOURCE CODE=FILE.po...
// The first language given is the table's first. Keys (msgid) are stable identifiers
// such as check.rule.too_few_parts; a message (msgstr) names its arguments as {name},
// and writes {{ and }} for a brace of its own.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string key;
    std::string text;
    int line = 0;
    bool fuzzy = false;
};

struct Language {
    std::string code;
    std::string path;
    std::vector<Entry> entries;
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

// Reads one .po file: entries of msgid and msgstr, each a string continued on the lines
// after it; comments, flags (#, fuzzy) and blank lines between entries.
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
        } else if (startsWith(line, "msgstr ") && entry.line != 0 && open == &entry.key) {
            if (!unquote(line, 7, entry.text)) complaints.add(language.path, number, "a malformed msgstr");
            open = &entry.text;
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

// One language's entries by key, with its header checked: the language it declares
// and UTF-8 as its charset.
std::map<std::string, const Entry*> checkLanguage(const Language& language, Complaints& complaints) {
    std::map<std::string, const Entry*> byKey;
    bool header = false;
    for (const Entry& entry : language.entries) {
        if (entry.key.empty()) {
            header = true;
            if (entry.text.find("Language: " + language.code + "\n") == std::string::npos) {
                complaints.add(language.path, entry.line, "the header names another language than " + language.code);
            }
            if (entry.text.find("charset=UTF-8") == std::string::npos) {
                complaints.add(language.path, entry.line, "the header's charset is not UTF-8");
            }
            continue;
        }
        if (!validKey(entry.key)) complaints.add(language.path, entry.line, "the key \"" + entry.key + "\" is not of a-z, 0-9, _ and .");
        if (entry.fuzzy) complaints.add(language.path, entry.line, entry.key + " is marked fuzzy");
        if (entry.text.empty()) complaints.add(language.path, entry.line, entry.key + " has no text");
        if (!validUtf8(entry.text)) complaints.add(language.path, entry.line, entry.key + " is not UTF-8");
        if (!byKey.emplace(entry.key, &entry).second) complaints.add(language.path, entry.line, entry.key + " is given twice");
    }
    if (!header) complaints.add(language.path, 1, "no header entry (msgid \"\")");
    return byKey;
}

// Every key of the first language in each other one and the other way round, with the
// same argument names; keys that make the same C++ name are refused too.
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
            if (!argumentsOf(entry->text, argumentsByLanguage[l][key], why)) complaints.add(languages[l].path, entry->line, key + ": " + why);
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

bool writeSource(const std::string& path, const std::vector<Language>& languages,
                 const std::vector<std::map<std::string, const Entry*>>& byKey) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fputs("// Made by i18n/make_catalog.cpp from the .po files: every message in every language.\n"
               "#include \"i18n/catalog_table.h\"\n\nconst char* const CATALOG_LANGUAGE_CODES[CATALOG_LANGUAGE_COUNT] = {",
               out);
    for (std::size_t l = 0; l < languages.size(); ++l) std::fprintf(out, "%s%s", l ? ", " : "", literal(languages[l].code).c_str());
    std::fputs("};\n\nconst CatalogEntry CATALOG[MESSAGE_COUNT] = {\n", out);
    for (const auto& [key, entry] : byKey[0]) {
        std::set<std::string> names;
        std::string why;
        argumentsOf(entry->text, names, why);
        std::fprintf(out, "    {%s, %s, {", literal(key).c_str(), literal(joined(names)).c_str());
        for (std::size_t l = 0; l < languages.size(); ++l) {
            std::fprintf(out, "%s\n        %s", l ? "," : "", literal(byKey[l].at(key)->text).c_str());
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
    for (const Language& language : languages) byKey.push_back(checkLanguage(language, complaints));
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
