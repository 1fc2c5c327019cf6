// Whether the update may take the stage region, and on what grounds.
//
// The stage is taken exactly when it is in one of three patterns; anything
// else is someone else's and is refused (-15) with nothing written.  In
// these terms:
//   T  the owner tag slot (16 bytes at 0xE4F80)
//   C  the commit slot (112 bytes at 0xE4F00)
//   H  the stage header (32 bytes at 0xE0000)
//   L  the four sectors below the record sector (0xE0000..0xE3FFF)
//   R  the rest of the record sector (0xE4000..0xE4FFF outside T and C)
//   T is a family tag: one of the three owner tags, whole.
//   T is a remnant: every 0 bit of T is a 0 bit of one of the three tags
//     (an erased slot is one).
//   C is ours: j6_commit_slot_ours -- a valid family commit record, or
//     every byte keeping each 1 bit a family record has there (CRC and
//     identity past "ota-TZ-2_" free), and not a whole record of another
//     identity.
//   C is settled: j6_commit_slot_settled -- the same, but any byte may
//     also be 0x00.
//
//   owner_tag  T is a family tag; nothing else is looked at.
//   content    H is valid (CRC, address 0xE0000, "LOADER.BIN") and names
//              160..20224 bytes, the loader it names is recognisable (the
//              built-in one, the known release's by its length and CRC, or
//              one carrying the loader tag in its first 512 bytes), and C
//              is ours; T may be anything.
//   blank      every byte of L is 0xFF, T is a remnant, C is settled and
//              every byte of R is 0x00 or 0xFF.
//
// These are the stages of this family and every stage our interrupted
// operations can leave, whatever a cut, a torn or NOR-torn program or
// erase, a refused operation or a worn sector does to them (ota_update.cpp
// orders the operations so):
// - while the stage is being taken on its tag, T stays whole until L is
//   erased: first every byte of C and R that is neither 0x00 nor 0xFF is
//   programmed to 0x00 (which also withdraws a commit before anything it
//   names goes), then L is erased, then the record sector, then our tag
//   written.  A cut in the record sector's erase leaves T with some of its
//   bytes erased and C and R of 0x00 and 0xFF bytes; a torn program of our
//   tag leaves some of its bits cleared: blank either way.
// - a stage taken on its content loses its record sector first, with H
//   and the loader standing (a valid commit whose loader reaches into that
//   sector first has its CRC programmed to zero): the content pattern, C
//   and T left in part.  Our settling, which zeroes C, runs only under a
//   whole family tag and keeps it whole until H and L are erased: beside a
//   valid H and no family tag, a zeroed mark is someone else's.
//   Its failure exit leaves H and the loader for the next run as long as
//   our tag is not whole; once it is, the stage is ours by its tag.
// - a torn commit record lies under our whole tag.
// - earlier releases left C with bits of a family record torn once in
//   programming and again in erasing, over a blank stage.
// A whole foreign tag over content that is none of this, a commit slot
// holding another identity's whole record or a bit no record of ours
// clears, a stray byte in L or a byte of R other than 0x00 and 0xFF: all
// someone else's.
#pragma once

#include <cstdint>

enum class ota_claim_ground {
  owner_tag,  // one of the family's owner tags is in place
  content,    // a stage that holds a recognisable family loader
  blank,      // nothing there but remnants of our own records
};

// 0 when the stage may be taken (`ground` says why), else -15 with the
// stage left as it was.  Reads flash only; one tick per chunk of the
// loader checks and of the blank check.
int ota_claim_stage(ota_claim_ground* ground);
