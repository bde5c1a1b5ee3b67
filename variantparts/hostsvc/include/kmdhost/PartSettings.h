// The settings of the main dialog that the part commands share (kept for the
// process and in KELMONDA.CFG), the state of the running part command, and
// the reader and writer of KELMONDA.CFG.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kLineClassCount = 7;

struct PartSettings {
    int library = 0;
    int variant = 0;
    int view = 0;
    int selection = 0;
    int regionsOff = 0;
    int region = 0;
    int hidden = 0;
    int lineClass[kLineClassCount] = {1, 1, 1, 1, 1, 1, 1};
    int group = 1;
    int preview = 1;
    int exaggerated = 1;
    std::wstring registerPath;
};

// The state of the command that is running.
struct PartCommandState {
    int editMode = 0;
    int jointFlag = 0;
    // Preselection by the place command's arguments (-1: none).
    int preLibrary = -1;
    int preVariant = 0;
    int preSelection = 0;
    // The edited part: entity, insertion point, normal and rotation (radians).
    bool hasEntity = false;
    long long entity[2] = {0, 0};
    double point[3] = {-123456789.0, -123456789.0, -123456789.0};
    double normal[3] = {0, 0, 1};
    double rotation = 0;
    // The region and regions-off switch the edited part's tag records.
    int region = 0;
    int regionsOff = 0;
    // Set while the suite's group edit runs for the properties command: the
    // edit command it calls back then runs the properties on the part.
    bool groupProperties = false;
};

PartSettings& KmdSettings();
PartCommandState& KmdCommand();

// The file's path: the base folder and "KELMONDA.CFG".
std::wstring ConfigPath();
// The defaults of the file's settings (the regions-off switch is kept).
void ConfigDefaults();
// write 0: reads the file into the settings (always 1); write 1: writes it
// (1, or 0 with a message when it cannot be created).
int ConfigReadWrite(int write);

// The value readers of one line's value text.
void ConfigParseNumber(std::string_view text, int* out);
void ConfigParseFlag(std::string_view text, int* out);
void ConfigCopyField(std::string_view text, std::string* out);

// The settings read from a file's bytes over what `settings` holds.
void ConfigParse(std::string_view bytes, PartSettings& settings);
// The file's text for the settings.
std::string ConfigText(const PartSettings& settings);

void PartSettingsResetForTests();
