// A test-local platform for the update link and the container readers: the
// clock and cancel flag, flash primitives that refuse everything, and a
// transport whose host answers read requests from a container in memory,
// with switches that make it misbehave in fixed ways.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

struct fake_host {
  std::vector<uint8_t> container;  // served by offset; requests beyond it get no reply
  bool serve = true;               // answer read requests at all
  bool refuse_sends = false;       // the transport refuses every frame it is handed
  uint8_t checksum_xor = 0;        // XORed into each reply's checksum byte
  uint32_t offset_delta = 0;       // added to each reply's echoed offset
  bool query_first = false;        // meet the next read request with an identity query,
                                   // and send its reply once the identity answer arrives
  // Raw packed byte strings delivered one per transport call instead of the
  // replies above, with the count written into response_len (may exceed the
  // receive buffer: the buffer gets only what fits).
  std::deque<std::pair<std::vector<uint8_t>, uint32_t>> script;

  // What the device sent.
  uint32_t read_requests = 0;
  uint32_t identity_answers = 0;
  std::vector<uint8_t> last_identity_payload;
  bool bad_frame = false;  // a frame without 0xF0 ... 0xF7
  std::vector<uint8_t> last_frame;

  std::vector<uint8_t> pending;  // reply held back behind an identity query
};

extern fake_host host;

// Resets the clock, the cancel flag, the link's receive state and the host.
void fake_host_reset(std::vector<uint8_t> container = {});
