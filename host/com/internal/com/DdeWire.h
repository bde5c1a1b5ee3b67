// The records of DDE conversations between the processes of a root (over the
// peer service), and what only the stand-in has of them: the reading of their
// payloads (every field checked, the whole payload used) and the reset.
#pragma once

#include <cstdint>
#include <string>

#include "win/IpcRecord.h"

namespace com::dde {

// Peer service methods.
inline constexpr std::uint32_t kMethodConnect = 0x401;
inline constexpr std::uint32_t kMethodTransaction = 0x402;
inline constexpr std::uint32_t kMethodDisconnect = 0x403;

// Client to server: a conversation on service and topic, known to the client
// by its own number.
struct ConnectRequest {
    std::wstring service;
    std::wstring topic;
    std::uint64_t clientConv = 0;
};
// Accepted or not; the server's number of the conversation.
struct ConnectReply {
    bool accepted = false;
    std::uint64_t serverConv = 0;
};

struct TransactionRequest {
    std::uint64_t serverConv = 0;
    std::uint32_t type = 0;
    std::uint32_t format = 0;
    std::wstring item;
    win::ipc::Bytes data;
};

enum class Answer : std::uint8_t { kAck = 1, kBusy = 2, kNotProcessed = 3, kNoConversation = 4 };
struct TransactionReply {
    Answer answer = Answer::kNotProcessed;
    std::uint32_t format = 0;
    win::ipc::Bytes data; // a request's data
};

// Either side ends a conversation: toServer names the server's number, else the client's.
struct DisconnectRequest {
    bool toServer = true;
    std::uint64_t conv = 0;
};

void Write(win::ipc::Writer& out, const ConnectRequest& r);
void Write(win::ipc::Writer& out, const ConnectReply& r);
void Write(win::ipc::Writer& out, const TransactionRequest& r);
void Write(win::ipc::Writer& out, const TransactionReply& r);
void Write(win::ipc::Writer& out, const DisconnectRequest& r);
// False when a field does not fit, a value is out of its range or bytes are left over.
bool Read(win::ipc::Reader& in, ConnectRequest& r);
bool Read(win::ipc::Reader& in, ConnectReply& r);
bool Read(win::ipc::Reader& in, TransactionRequest& r);
bool Read(win::ipc::Reader& in, TransactionReply& r);
bool Read(win::ipc::Reader& in, DisconnectRequest& r);

// Every instance, conversation, string and data handle dropped, the process's
// service names withdrawn.
void ResetForTests();
// String and data handles held now (tests).
std::size_t LiveStringHandles();
std::size_t LiveDataHandles();

} // namespace com::dde
