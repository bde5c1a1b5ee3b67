// The base of the direct-action services of ExeId 1001 to 1008: one
// operation by code with the request's argument text.
#pragma once

class CommandDispatcher;

class DirectAction {
public:
    // Results of Execute besides "done without resume" (any other value).
    enum Result { kDone = 0, kNoSuchCode = 2 };

    explicit DirectAction(CommandDispatcher* dispatcher = nullptr) : m_dispatcher(dispatcher) {}
    // Virtual: the dispatcher deletes the services through this base.
    virtual ~DirectAction() = default;
    DirectAction(const DirectAction&) = delete;
    DirectAction& operator=(const DirectAction&) = delete;

    // 0 done (the remembered chart resumes), 2 no such code, other values
    // done without resume.
    virtual int Execute(int code, const wchar_t* args);

protected:
    CommandDispatcher* m_dispatcher;
};
