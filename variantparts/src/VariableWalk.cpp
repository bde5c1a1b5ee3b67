// The element run's first phase: the walk that gives every variable of the
// selected value its current value, asking the caller for choices and
// numbers where the value table leaves them open.
#include "CodeRun.h"
#include "EngineState.h"
#include "kmd/KmdEngine.h"

using namespace kmd;

namespace {

// Null for an index past the end lets callers treat a short row like one with an empty entry.
const LibEntity* EntryAt(const LibEntityList& list, std::size_t i) {
    return i < list.size() ? &list[i] : nullptr;
}

// Stores a variable's value as its current value text (line 3).
void StoreValue(EngineState& s, const std::wstring& value) {
    const std::size_t k = s.walk.cursor;
    // Grows on demand, since the walk stores values in cursor order.
    if (s.varValues.size() <= k) s.varValues.resize(k + 1);
    s.varValues[k].text = value;
}

int AskForInput(EngineState& s) {
    // Drops any earlier answer, so that only one given after this request counts.
    s.walk.pendingInput.reset();
    const LibEntity* prompt = EntryAt(s.varPrompts, s.walk.cursor);
    s.walk.prompt = prompt ? prompt->text : std::nullopt;
    return kElemRequestInput;
}

// A value-row entry or a chosen option: a choice, a value or an input request.
int Offer(EngineState& s, const LibEntity* entry) {
    // A chosen option may hold a list of its own, so a single variable can lead to several choice
    // requests before a text or an input request ends it.
    if (entry && entry->hasList()) {
        LibEntityList options = entry->children; // the entry may live in the old option list
        s.walk.choiceTitle = entry->text;
        s.walk.options = std::move(options);
        s.walk.optionCursor = 0;
        // Marks the new request as unanswered until ChoiceSetIndex is called.
        s.walk.pendingChoice = -1;
        return kElemRequestChoice;
    }
    if (entry && entry->text) {
        StoreValue(s, *entry->text);
        return kWalkValueSet;
    }
    return AskForInput(s);
}

// The value of a variable whose choice follows the choice made earlier for
// the variable its line-4 entry names.
bool DependentValue(const EngineState& s, std::wstring& value) {
    const std::size_t k = s.walk.cursor;
    const LibEntity* entry = EntryAt(s.valueRow, k);
    const LibEntity* depends = EntryAt(s.varDepends, k);
    if (!entry || !entry->hasList() || !depends || !depends->text) return false;
    std::size_t d = 0;
    while (d < s.varNames.size() && !(s.varNames[d].text && *s.varNames[d].text == *depends->text))
        ++d;
    // The named variable must exist and the walk must already have reached it, otherwise there are
    // no choices to follow.
    if (d >= s.varNames.size() || d >= s.walk.choices.size()) return false;

    const LibEntityList* list = &entry->children;
    const LibEntity* last = nullptr;
    const std::wstring* text = nullptr;
    // Replays the other variable's choices on this entry's own list. Choices 1 and 0 take the
    // second option here and then the first option below it. An index that does not fit gives up,
    // and the caller is asked instead.
    for (const int index : s.walk.choices[d]) {
        if (index < 0 || static_cast<std::size_t>(index) >= list->size()) return false;
        last = &(*list)[static_cast<std::size_t>(index)];
        if (last->text) text = &*last->text;
        list = &last->children;
    }
    // The path must end on an option without a further list. The text is the deepest one met on
    // the way, so an end option without text takes its parent's.
    if (!last || last->hasList() || !text) return false;
    value = *text;
    return true;
}

// Performs one step for the variable at the cursor. The previous result steers it: a stored value
// moves to the next variable, while a request stays on the same one and expects an answer.
int WalkStep(EngineState& s) {
    WalkState& w = s.walk;
    const bool retry = !w.first && (w.lastResult == kElemRequestInput || w.lastResult == kElemRequestChoice);
    if (w.first) {
        w.first = false;
        w.choices.assign(1, {});
        w.cursor = 0;
    } else if (w.lastResult == kWalkValueSet) {
        ++w.cursor;
        // Keeps a choice list for the cursor's variable, which the push_back below needs.
        if (w.choices.size() <= w.cursor) w.choices.resize(w.cursor + 1);
    }

    s.element = ElementOutput{};
    const LibEntity* name = EntryAt(s.varNames, w.cursor);
    // The first missing or empty name ends the variable list.
    if (!name || !name->text) return kWalkComplete;

    // Tested before the choice, so a typed value also answers a choice request.
    if (w.pendingInput) {
        const std::wstring value = std::move(*w.pendingInput);
        w.pendingInput.reset();
        StoreValue(s, value);
        return kWalkValueSet;
    }

    if (w.pendingChoice < 0) {
        if (retry) return kWalkFailed; // a request was not answered
        std::wstring value;
        if (DependentValue(s, value)) {
            StoreValue(s, value);
            return kWalkValueSet;
        }
        return Offer(s, EntryAt(s.valueRow, w.cursor));
    }

    const int chosen = w.pendingChoice;
    w.pendingChoice = -1;
    // An index past the last option is not an error: it asks for a typed value instead.
    if (static_cast<std::size_t>(chosen) >= w.options.size()) return AskForInput(s);
    // Nested choices append to the same list, which gives DependentValue the full path.
    w.choices[w.cursor].push_back(chosen);
    // A copy, because Offer may replace w.options while it still uses the entry.
    const LibEntity option = w.options[static_cast<std::size_t>(chosen)];
    return Offer(s, &option);
}

int RunWalk(EngineState& s) {
    int result = kWalkFailed;
    do {
        result = WalkStep(s);
        // WalkStep reads this on its next call, also when that comes from a later ElemNext, so it
        // must be stored before the loop ends.
        s.walk.lastResult = result;
    } while (result == kWalkValueSet);
    return result;
}

} // namespace

// Starts a run: resets the walk and reads the view's codes. The variables are not walked until
// ElemNext is called. Without a selected value it posts 52 and returns 0.
int ElemFirst(int view) {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            if (!s.valueSelected) {
                s.libError.post(52);
                return 0;
            }
            StartCodeRun(s, false);
            s.walk.first = true;
            s.walk.complete = false;
            s.walk.lastResult = kWalkFailed;
            s.walk.pendingChoice = -1;
            s.walk.pendingInput.reset();
            ReadSection(s, Section::Codes, {ViewEntity(view), 0}, s.run.codes);
            return FirstLineClass(s);
        },
        0);
}

// Runs the walk until it completes, then steps through the codes. On a choice or input request the
// caller answers with ChoiceSetIndex or InputSetValue and calls again; without an answer the walk
// fails and 62 is posted.
int ElemNext() {
    return Guarded(
        [&]() -> int {
            EngineState& s = Engine();
            if (!s.valueSelected) {
                s.libError.post(52);
                return 0;
            }
            if (!s.walk.complete) {
                const int result = RunWalk(s);
                if (result == kElemRequestInput || result == kElemRequestChoice) return result;
                if (result != kWalkComplete) {
                    s.libError.post(62);
                    return 0;
                }
                s.walk.complete = true;
            }
            return CodeRunStep(s);
        },
        0);
}

const wchar_t* ChoiceGetTitle() {
    const auto& title = Engine().walk.choiceTitle;
    return title ? title->c_str() : nullptr;
}

const wchar_t* ChoiceFirstOption() {
    Engine().walk.optionCursor = 0;
    return ChoiceNextOption();
}

// Null marks the end of the options, so an option without text is returned as a blank. The order
// is that of ChoiceSetIndex, starting at 0. The pointer refers to the stored options and is lost
// when a new choice replaces them.
const wchar_t* ChoiceNextOption() {
    WalkState& w = Engine().walk;
    if (w.optionCursor >= w.options.size()) return nullptr;
    const LibEntity& option = w.options[w.optionCursor++];
    return option.text ? option.text->c_str() : L" ";
}

// A negative index withdraws the answer. The upper limit is checked in WalkStep, not here.
int ChoiceSetIndex(int index) {
    Engine().walk.pendingChoice = index < 0 ? -1 : index;
    return 1;
}

const wchar_t* InputGetPrompt() {
    const auto& prompt = Engine().walk.prompt;
    return prompt ? prompt->c_str() : nullptr;
}

int InputSetValue(const wchar_t* value) {
    return Guarded(
        [&]() -> int {
            auto& pending = Engine().walk.pendingInput;
            // The text is copied, so the caller's buffer may go away afterwards. Null withdraws
            // the answer, while an empty string counts as a value.
            if (value)
                pending = value;
            else
                pending.reset();
            return 1;
        },
        0);
}
