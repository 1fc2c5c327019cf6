// Names a byte of the engine record by its field, for failure messages
// that say "voice[3].level" or "wheel_phase[17]" instead of an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "j6_engine.h"

// The field that holds byte `offset` of the record, with its element
// index ("drawbar[1][4]", "voice[2].wheel[5]"), or the gap it lies in.
std::string record_field_name(size_t offset);

// The first byte where two records differ, by field name and with both
// elements' values; empty when the records are equal.
std::string first_record_difference(const j6_engine& want, const j6_engine& got, const char* want_name,
                                    const char* got_name);
