// The hatch pattern dialog of the Tarvix import ("HatchPat" in
// "tvx2dwg.dcl"): asks which host pattern, scale, angle, spacing, double
// hatching and colour a hatch with a pattern element of its own gets, and
// whether the answer serves equal patterns too. And the remembered answers.
#pragma once

#include <string>
#include <vector>

#include "ui/adsdlg.h"

class ISGeom;

// One remembered answer: the pattern element it was given for (borrowed
// from the model), the pattern name and its values.
struct HatchAnswer {
    const ISGeom* key = nullptr;
    std::wstring name;
    double scale = 1.0; // the spacing for "_U"
    double angle = 0.0; // radians
    int isDouble = 0;
    int colour = 256;
};

class HatchAnswers {
public:
    static void Remember(std::vector<HatchAnswer>& list, const ISGeom* key, const std::wstring& name,
                         double scale, double angle, int isDouble, int colour);
    // The first answer whose key equals the element (the stored key is
    // asked); 1 found, else 0 and nothing written.
    static int Find(const std::vector<HatchAnswer>& list, const ISGeom& element, std::wstring& name,
                    double& scale, double& angle, int& isDouble, int& colour);
};

class HatchPatternDialog {
public:
    // Most patterns listed from "acad.pat".
    static constexpr int kMaxPatterns = 100;

    // The pattern names of a pattern file in file order, at most
    // kMaxPatterns: each line starting "*" with a comma after the name.
    static std::vector<std::wstring> ReadPatternNames(const wchar_t* path);
    // Opens the dialog and fills it; without the dialog file or the dialog
    // an alert names what is missing and the later calls do nothing.
    void Init();
    // Runs the dialog modally; Status() is then 1 for OK.
    void Run();
    int Status() const { return m_status; }
    bool IsOpen() const { return m_dialog != nullptr; }

    // After OK: the pattern name, the scale (the spacing for "_U"), the
    // angle in radians, the double flag, the colour; answers the register flag.
    int GetResult(std::wstring* name, double& scale, double& angle, int& isDouble, int& colour) const;
    // After Cancel: the register flag.
    int GetRegister(int& flag) const;

    // The enabled tiles and the image of a pattern type (0 listed, 1
    // user-defined, 2 custom).
    static void SetTypeModes(ads_hdlg dialog, int type);
    static void ShowPattern(ads_hdlg dialog, const wchar_t* name);
    static void ShowColour(ads_hdlg dialog, int index);

    static void OnAccept(ads_callback_packet* packet);
    static void OnCancel(ads_callback_packet* packet);
    static void OnPatternType(ads_callback_packet* packet);
    static void OnPatternName(ads_callback_packet* packet);
    static void OnColour(ads_callback_packet* packet);

    // The module-wide dialog state, kept from one dialog to the next.
    struct State {
        std::wstring patternName;
        std::vector<std::wstring> patterns; // rows of the pattern list
        double scale = 1.0;
        double angle = 0.0;
        double spacing = 1.0;
        int isDouble = 0;
        int colour = 256;
        int registerFlag = 1;
    };
    static State& DialogState();
    // Forgets the loaded dialog file and the state (tests).
    static void ResetForTests();

private:
    ads_hdlg m_dialog = nullptr;
    int m_status = 0;
};
