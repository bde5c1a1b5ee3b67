// The command senders: where the request text of a button press goes.
#pragma once

class AD_Sender {
public:
    virtual ~AD_Sender() = default;
    // Shows the text as a warning.
    virtual void Send(const wchar_t* text);
    virtual void Flush() = 0;
};

// Types the text into the current drawing's command line; without a drawing
// it starts a new one or opens one for "_new" and "_open" requests.
class WIN_Sender : public AD_Sender {
public:
    void Send(const wchar_t* text) override;
    void Flush() override {}
};

// The process's sender, made on first use.
AD_Sender* GetCommandSender();
// Replaces the process's sender (the old one is deleted); null makes the
// next GetCommandSender make the default one.
void SetCommandSender(AD_Sender* sender);
