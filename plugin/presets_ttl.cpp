// j6_presets_ttl DIR SOUND...: writes the preset bundle's manifest.ttl and
// presets.ttl into DIR, one LV2 preset per sound file (a project record or
// its text, as j6play --project reads it), named after the file.  Each
// preset holds the plugin's state as the plugin saves it (the project
// record, SAFE off, the full master level, device blocks) and the control
// ports as that sound sets them, so that a host's controls show the sound
// the state plays.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "j6_engine.h"
#include "j6_performance.h"
#include "plugin_uri.h"
#include "ports.h"
#include "ttl_file.h"
#include "project_file.h"
#include "swell.h"

namespace {

const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

std::string base64(const uint8_t* p, size_t n) {
  static const char* const k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16 | (i + 1 < n ? p[i + 1] << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
    s += k[v >> 18 & 63];
    s += k[v >> 12 & 63];
    s += i + 1 < n ? k[v >> 6 & 63] : '=';
    s += i + 2 < n ? k[v & 63] : '=';
  }
  return s;
}

// "examples/jazz.sound" -> "jazz".
std::string stem(const std::string& path) {
  std::string s = path.substr(path.find_last_of('/') + 1);
  return s.substr(0, s.find('.'));
}

std::string port_value_ttl(const plugin_port& p, float v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.6g", static_cast<double>(v));
  std::string n = buf;
  if (n.find_first_of(".e") == std::string::npos) n += ".0";  // an xsd:decimal, as hosts write it
  return "        [ lv2:symbol \"" + std::string(p.symbol) + "\" ; pset:value " + n + " ]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: j6_presets_ttl DIR SOUND...\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string manifest = kPrefixes, presets = kPrefixes;
  for (int a = 2; a < argc; ++a) {
    j6_project record;
    std::string why;
    if (read_project_file(argv[a], &record, &why) != project_read::ok) {
      std::fprintf(stderr, "j6_presets_ttl: %s: %s\n", argv[a], why.c_str());
      return 1;
    }
    // The engine as the sound leaves it, for the control ports.
    static j6_engine engine;
    static j6_performance perf;
    j6_reset(&engine);
    j6_performance_init(&perf);
    j6_project_apply(&record, &perf, &engine);

    const std::string name = stem(argv[a]);
    const std::string uri = "<" J6_PLUGIN_URI ":preset:" + name + ">";
    manifest += uri + "\n    a pset:Preset ;\n    lv2:appliesTo <" J6_PLUGIN_URI "> ;\n";
    manifest += "    rdfs:seeAlso <presets.ttl> .\n\n";
    presets += uri + "\n    a pset:Preset ;\n    lv2:appliesTo <" J6_PLUGIN_URI "> ;\n";
    presets += "    rdfs:label \"" + name + "\" ;\n    lv2:port\n";
    bool first = true;
    for (uint32_t i = J6_PORT_FIRST_CONTROL; i < J6_PORT_COUNT; ++i) {
      presets += first ? "" : " ,\n";
      presets += port_value_ttl(plugin_ports[i], port_default(plugin_ports[i], engine));
      first = false;
    }
    presets += " ;\n    state:state [\n";
    const std::string chunk = base64(reinterpret_cast<const uint8_t*>(&record), sizeof(record));
    presets += "        <" J6_PLUGIN_URI "#project> \"" + chunk +
               "\"^^xsd:base64Binary ;\n";
    presets += "        <" J6_PLUGIN_URI "#safe> \"0\"^^xsd:int ;\n";
    presets += "        <" J6_PLUGIN_URI "#master> \"" + std::to_string(kSwellFull) + "\"^^xsd:int ;\n";
    presets += "        <" J6_PLUGIN_URI "#timing> \"0\"^^xsd:int\n    ] .\n\n";
  }
  const bool ok = write_ttl_file("j6_presets_ttl", dir + "/manifest.ttl", manifest) &&
                  write_ttl_file("j6_presets_ttl", dir + "/presets.ttl", presets);
  return ok ? 0 : 1;
}
