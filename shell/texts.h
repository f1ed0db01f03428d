// The texts the window shows: the core's CP932 texts as UTF-16, and the program's own
// messages in the user's language.
#pragma once

#include <string>

// A CP932 text as the window shows it.
std::wstring wideFromCp932(const char* text);

// The program's own messages (the status bar's texts are the core's, and stay Japanese).
enum class Message {
    CANNOT_OPEN,    // the headline of a failed load
    PATH_TOO_LONG,  // the headline for a path that no buffer holds
    IS_FOLDER,      // why a load refused a file of another kind
    IS_DEVICE,
    IS_PIPE,
    NOT_REGULAR,
    NO_ANSWER,      // why a load gave up on a file that did not answer
    PATH_LIMIT,     // the longest path, its count standing for "{}"
    COUNT
};

// Whether the user's UI language is Japanese: the messages are then Japanese, and
// English otherwise.
bool userReadsJapanese();

// A message in Japanese or English, and in the user's language.
std::wstring messageText(Message message, bool japanese);
std::wstring messageText(Message message);
