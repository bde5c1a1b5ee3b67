// DaCorvaneVar: the settings service (ExeId 1006). Each request code changes
// one drawing setting: a value of the settings object, a dimension or text
// variable of the drawing, a system variable, a configuration value, the
// current linetype or multiline style, or the work-list select mode. Codes
// that need a number prompt with the current value as default.
#pragma once

#include "engine/core/DirectAction.h"

class DaCorvaneVar : public DirectAction {
public:
    // Result of code 87 switching the select mode off (and of 109/110
    // without argument): done, the remembered chart must not resume.
    static constexpr int kDoneNoResume = 1;

    // A null dispatcher makes a temporary instance (the work-list service
    // asks numbers through one); only code 39 uses the dispatcher.
    explicit DaCorvaneVar(CommandDispatcher* dispatcher = nullptr) : DirectAction(dispatcher) {}

    int Execute(int code, const wchar_t* args) override;

    // The last factor entered for code 52, the default of its next prompt.
    double SfkDefault() const { return m_sfkDefault; }

private:
    int SelectMode(const wchar_t* args);
    int RunRow(int code, const wchar_t* args);
    void UnitFactor(int code);
    void ScaleFactor(const wchar_t* args);

    double m_sfkDefault = 1.0;
};
