// The trace tool's messages on stderr, in the language of its run, from the message
// catalog: "tapewright-trace: " and the message, one line each, in UTF-8.
#pragma once

#include <initializer_list>
#include <string>

#include "i18n/catalog.h"
#include "platform/platform.h"

// A path as the messages name it: UTF-8, converted from the system's encoding.
std::string pathText(const char* path);

// Writes "tapewright-trace: " and the message as one line on stderr.
void tell(Language language, MessageId message, std::initializer_list<MessageArg> args = {});

// Why a file was not read: "it is a folder, not a regular file", "it did not answer" or
// the system's reason.
std::string unreadReason(const platform::FileStart& file, Language language);

// Why the file at path was not read, as one line on stderr: "tapewright-trace: cannot
// open PATH: reason".
void reportUnread(const char* path, const platform::FileStart& file, Language language);
