// Whether the update may take the stage region, and on what grounds.
#pragma once

#include <cstdint>

enum class ota_claim_ground {
  owner_tag,  // one of the family's owner tags is in place
  content,    // an unmarked stage that holds a recognisable family loader
  blank,      // nothing there (or only the start of our own tag)
};

// 0 when the stage may be taken (`ground` says why), else -15 with the
// stage left as it was.  Reads flash only.
int ota_claim_stage(ota_claim_ground* ground);
