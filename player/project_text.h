// The project record as text: one `name value` line per field, in record
// order, which `j6project show` prints and `j6project make` reads back.
//
//   magic JJP6
//   version 6
//   drawbar.upper.1 8          ... drawbar.pedal.9 (bar 1 is 16')
//   zone.0.lo_key 0            ... zone.3.attack (octave signed, -4..4)
//   chord_of_key.0 0           ... chord_of_key.26
//   root 0                     ... osc_mode 0, the settings in record order
//   checksum 0x9d0ec607
//
// Reading: numbers are decimal or 0x-hex (a zone octave may be negative);
// a field left out keeps the power-on sound's value; a checksum line, when
// given, must equal the one the fields give (leave it out after an edit).
// Each value is checked against the range a valid record allows, and a
// zone that is not free against the zone rule, the refusal naming the
// field and its line.
#pragma once

#include <string>
#include <string_view>

#include "j6_performance.h"
#include "text_lines.h"

// Every field of the record as `name value` lines.
std::string print_project(const j6_project& p);

// Builds a record from project text.  On a refusal fills `err` (line 0
// when the fault lies in a field left out) and answers false.
bool parse_project(std::string_view text, j6_project* out, text_error* err);

// Why a record would be refused by j6_project_valid, first rule first, or
// an empty string for a valid record.
std::string project_fault(const j6_project& p);

// The record of the power-on sound: a fresh engine and performance layer.
j6_project power_on_project();
