// Fonts that show the window's Japanese whatever the system's locale. The font the
// system gives for a request is kept when it has a glyph for every character the window
// shows; otherwise (on a Windows whose fonts for its own locale hold no Japanese, and
// where a font asked for by the Japanese character set may hold no Latin letters) the
// first installed Japanese font that has them all takes its place, at the same size and
// weight.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "interpreter/narration.h"
#include "shell/fonts.h"
#include "shell/texts.h"

namespace {

struct Candidate {
    std::wstring face;
    BYTE family;
};

int CALLBACK collectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context) {
    // Faces whose name starts with @ are the same fonts turned for vertical writing.
    if (font->lfFaceName[0] != L'@') {
        reinterpret_cast<std::vector<Candidate>*>(context)->push_back(
            {font->lfFaceName, static_cast<BYTE>(font->lfPitchAndFamily & 0xF0)});
    }
    return 1;
}

std::vector<Candidate> japaneseFaces(HDC dc) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    std::vector<Candidate> faces;
    EnumFontFamiliesExW(dc, &wanted, collectFace, reinterpret_cast<LPARAM>(&faces), 0);
    return faces;
}

}  // namespace

const std::wstring& windowCharacters() {
    static const std::wstring characters = [] {
        std::wstring all;
        for (wchar_t c = L' '; c <= L'~'; ++c) all += c;
        char text[COMPOSED_TEXT_SIZE];
        for (int32_t phaseCode = PHASE_NO_INPUT; phaseCode <= PHASE_HALT; ++phaseCode) {
            if (formatNarration(phaseCode, "q0", "B", text)) all += wideFromCp932(text);
        }
        formatMachineStatus("q0", "B", text);
        return all + wideFromCp932(text);
    }();
    return characters;
}

bool fontShows(HFONT font, const std::wstring& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    DWORD done = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                  GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (done == GDI_ERROR) return false;
    for (WORD glyph : glyphs) {
        if (glyph == 0xFFFF) return false;
    }
    return true;
}

HFONT createFontThatShows(const LOGFONTW& wanted, const std::wstring& text) {
    HFONT font = CreateFontIndirectW(&wanted);
    if (font == nullptr || fontShows(font, text)) return font;

    HDC dc = GetDC(nullptr);
    std::vector<Candidate> faces = japaneseFaces(dc);
    ReleaseDC(nullptr, dc);
    // Faces of the family asked for (serif, sans serif, ...) first, each in the system's
    // order.
    const BYTE family = wanted.lfPitchAndFamily & 0xF0;
    for (bool sameFamily : {true, false}) {
        for (const Candidate& candidate : faces) {
            if ((candidate.family == family) != sameFamily) continue;
            LOGFONTW other = wanted;
            other.lfCharSet = SHIFTJIS_CHARSET;
            lstrcpynW(other.lfFaceName, candidate.face.c_str(), LF_FACESIZE);
            HFONT replacement = CreateFontIndirectW(&other);
            if (replacement != nullptr && fontShows(replacement, text)) {
                DeleteObject(font);
                return replacement;
            }
            if (replacement != nullptr) DeleteObject(replacement);
        }
    }
    // None has them all: the system's own choice shows what it can.
    return font;
}
