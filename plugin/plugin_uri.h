// The plugin's URI, the project's own: hosts store sessions under it, so it
// never changes.  State keys hang off it.
#pragma once

#define J6_PLUGIN_URI "urn:j6:organ"
