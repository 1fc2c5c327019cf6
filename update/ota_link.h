// The update link: the device pulls container bytes from the update host
// with read requests and answers the host's identity query.
//
// Message (before packing):
//   0: 0x00  1: 0x59  2: code  3..5: payload length n (24-bit LE)
//   6..6+n-1: payload  6+n: checksum = NOT (8-bit sum of the payload)
// On the wire every message is packed into 7-bit bytes (ota_pack7); the
// device frames its messages as 0xF0, packed bytes, 0xF7, and receives the
// host's packed bytes in `response` / `response_len`.
#pragma once

#include <cstdint>

inline constexpr uint8_t J6_OTA_MSG_READ = 0x30;      // read request / read reply
inline constexpr uint8_t J6_OTA_MSG_IDENTITY = 0x11;  // identity query / answer
inline constexpr uint32_t J6_OTA_MSG_OVERHEAD = 7;    // prefix, code, length, checksum
inline constexpr uint32_t J6_OTA_MSG_PAYLOAD_AT = 6;
inline constexpr uint32_t J6_OTA_READ_REQUEST_BYTES = 8;
inline constexpr uint32_t J6_OTA_READ_REPLY_HEAD = 8;  // 0x00, offset, 24-bit length
inline constexpr uint32_t J6_OTA_READ_MAX = 512;
inline constexpr uint8_t J6_OTA_FRAME_START = 0xF0;
inline constexpr uint8_t J6_OTA_FRAME_END = 0xF7;
// Not a container offset: an 8-byte read here asks the host for its go-ahead.
inline constexpr uint32_t J6_OTA_GO_AHEAD_ADDRESS = 0xE0000000;
inline constexpr uint32_t J6_OTA_POLLS_PER_ATTEMPT = 5000;
inline constexpr uint32_t J6_OTA_READ_ATTEMPTS = 3;
// With the transfer cancelled, reads still succeed up to this clock value.
inline constexpr uint32_t J6_OTA_CANCEL_GRACE_MS = 50;

// The device's identity; its answer carries the first 11 characters
// followed by 16 zero bytes.
inline constexpr char ID[12] = "TZ-2_481026";
inline constexpr uint32_t J6_OTA_IDENTITY_ANSWER_BYTES = 27;

inline constexpr uint32_t J6_OTA_MSG_BYTES = 40;
inline constexpr uint32_t J6_OTA_WIRE_BYTES = 50;
inline constexpr uint32_t J6_OTA_DEC_BYTES = 640;
inline constexpr uint32_t J6_OTA_RESPONSE_BYTES = 700;

extern uint8_t ota_msg[J6_OTA_MSG_BYTES];     // outgoing message
extern uint8_t ota_wire[J6_OTA_WIRE_BYTES];   // outgoing frame
extern uint8_t ota_dec[J6_OTA_DEC_BYTES];     // decoded incoming message (in .pool)
// Filled by the transport with the host's packed bytes; the link consumes
// them whole and sets `response_len` back to 0.
extern uint8_t response[J6_OTA_RESPONSE_BYTES];
extern uint32_t response_len;
// Clock value from which link reads fail; 0 = no deadline.  The update run sets it.
extern uint32_t ota_deadline;

// Number of 7-bit bytes that `length` message bytes pack into.
constexpr uint32_t ota_packed_length(uint32_t length) { return (8 * length + 6) / 7; }

// Packs `length` bytes, least significant bit first, into 7-bit groups
// (bit 7 clear), a final short group padded with zero bits.  `out` must hold
// ota_packed_length(length) bytes; returns that number.
uint32_t ota_pack7(const uint8_t* in, uint32_t length, uint8_t* out);

// Reverses ota_pack7.  Writes at most `capacity` decoded bytes and drops the
// rest; returns the number of bytes decoded, dropped ones included, so a
// caller sees that a message was too long.
uint32_t ota_unpack7(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity);

// Bitwise NOT of the 8-bit sum of the payload.
uint8_t ota_msg_checksum(const uint8_t* payload, uint32_t n);

// Writes the message (code, n payload bytes, checksum) to `out`; returns its
// length n + 7, or 0 when it does not fit in `capacity` or n exceeds 24 bits.
// `payload` must not overlap `out`.
uint32_t ota_msg_build(uint8_t* out, uint32_t capacity, uint8_t code, const uint8_t* payload, uint32_t n);

// Builds the message in ota_msg, frames it in ota_wire and hands the frame
// to ota_transport_send.  0 when handed over, -1 when the payload does not
// fit (at most 33 bytes) or the transport refused it.
int ota_send_msg(uint8_t code, const uint8_t* payload, uint32_t n);

// Reads `length` (1..512) container bytes at `offset` into `buffer`, or asks
// for the go-ahead when `offset` is J6_OTA_GO_AHEAD_ADDRESS.  Up to three
// requests, each waiting 5000 polls (one `ms` tick each) for a reply that
// matches the request exactly; answers identity queries meanwhile.  0 on
// success, -1 on a bad argument, cancellation, deadline, sending failure
// or three unanswered attempts.
int ota_read(uint32_t offset, uint8_t* buffer, uint32_t length);
