// The trace tool's messages on stderr.
#include "tools/trace_messages.h"

#include <cstdio>

#include "platform/codepage.h"

// Puts catalog messages and file faults into words and prints them on stderr, one line for each
// call. A file that was not read goes from reportUnread to unreadReason for its reason, which
// becomes an argument of the message that tell prints. Paths pass through pathText first, so that
// the whole line is UTF-8.
std::string pathText(const char* path) { return platform::fileNameToUtf8(path); }

void tell(Language language, MessageId message, std::initializer_list<MessageArg> args) {
    std::fprintf(stderr, "tapewright-trace: %s\n", text(language, message, args).c_str());
}

std::string unreadReason(const platform::FileStart& file, Language language) {
    // In the order of platform::FileKind.
    static const MessageId kinds[] = {MessageId::TRACE_FILE_KIND_REGULAR, MessageId::TRACE_FILE_KIND_FOLDER,
                                      MessageId::TRACE_FILE_KIND_DEVICE,  MessageId::TRACE_FILE_KIND_FIFO,
                                      MessageId::TRACE_FILE_KIND_SOCKET,  MessageId::TRACE_FILE_KIND_OTHER};
    // The table is indexed by the enum's value, so a kind added before OTHER without an entry here
    // stops the build; a mere change of order would not.
    static_assert(sizeof kinds / sizeof kinds[0] == static_cast<int>(platform::FileKind::OTHER) + 1,
                  "a name for every kind");
    if (file.fault == platform::FileFault::NOT_REGULAR) {
        return text(language, MessageId::TRACE_FILE_NOT_REGULAR,
                    {{"kind", text(language, kinds[static_cast<int>(file.kind)])}});
    }
    if (file.fault == platform::FileFault::NO_ANSWER) return text(language, MessageId::TRACE_FILE_NO_ANSWER);
    // The system's error number is used only once the two faults with their own wording are ruled
    // out.
    return platform::errorText(file.error);
}

void reportUnread(const char* path, const platform::FileStart& file, Language language) {
    tell(language, MessageId::TRACE_FILE_CANNOT_OPEN, {{"path", pathText(path)}, {"reason", unreadReason(file, language)}});
}
