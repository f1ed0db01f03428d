// The check of a machine file: finds the mistakes that the program itself never
// reports, without running the machine, for the trace tool's --check and the browser
// page's list of findings. Findings speak of rules as a person reads them (rule 1 is
// the file's first, each ends with "/"), in English or Japanese from the catalog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "i18n/catalog.h"

constexpr int EXIT_CHECK_WARNINGS = 1;
constexpr int EXIT_CHECK_ERRORS = 4;

// How a finding's argument becomes text: as it is, as the machine's own code page 932
// bytes (shown as characters), as UTF-8 of the file, or as a message of the catalog.
enum class ArgKind { PLAIN, PROGRAM_TEXT, UTF8_TEXT, MESSAGE };

struct FindingArg {
    const char* name;
    ArgKind kind;
    std::string value;  // PLAIN: UTF-8; PROGRAM_TEXT: code page 932 bytes; UTF8_TEXT: the file's UTF-8
    MessageId message;  // MESSAGE: the message it stands for
};

// One sentence of a finding, to be told in any language.
struct Sentence {
    MessageId id;
    std::vector<FindingArg> args;
};

// Converts one code page 932 character (one byte, or a lead and a trail byte) to UTF-8;
// false when it is no character. platform::convertCp932Character is one.
using Cp932Converter = bool (*)(const unsigned char* bytes, std::size_t len, std::string& utf8);

struct Finding {
    int32_t pos;               // the token it names
    bool error;
    std::size_t offset;        // the byte of the file it points at: a token's first byte, mostly
    std::size_t tokenOffset;   // the first byte of that token in the file
    std::size_t length;        // the bytes of that token in the file, from tokenOffset (0 when none)
    long line;                 // line and column of offset, both from 1, in bytes; lines end at LF
    long column;
    int32_t rule;              // the rule it stands in, 1 for the file's first; 0 outside the rules
    MessageId kind;            // the key of its first sentence: what it finds, in any language
    std::vector<Sentence> sentences;
    bool savedAsUtf8;          // it finds that the file was saved as UTF-8 (with text beyond ASCII)
    std::string text;          // "error|warning: " and its sentences, in the language asked for
};

// Loads raw, the first bytes of a file of fileSize bytes, as the program does and finds
// what would make the run go astray, each mistake once (a repeated one, such as a space
// after every ",", is one finding), in the order of the file. The texts are in language;
// the machine's bytes in them are converted with convert (without one, bytes beyond
// ASCII stand as \xHH).
std::vector<Finding> findMistakes(const std::vector<unsigned char>& raw, uint64_t fileSize,
                                  Language language = Language::ENGLISH, Cp932Converter convert = nullptr);

// A finding's text in another language: "error|warning: " and its sentences.
std::string findingText(const Finding& finding, Language language, Cp932Converter convert);

// Whether bytes are valid UTF-8 with at least one character beyond ASCII: a file that
// an editor saved as UTF-8, whose text reads as other characters in code page 932.
bool isUtf8BeyondAscii(const std::vector<unsigned char>& raw);
