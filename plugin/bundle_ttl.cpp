// j6_bundle_ttl DIR: writes the bundle's manifest.ttl and j6.ttl into DIR
// from the plugin's port table, with every control's default read from a
// freshly reset engine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugin_uri.h"
#include "ports.h"
#include "ttl_file.h"

namespace {

// Both files start with this block. Turtle rejects a prefix that was not declared, so a new
// vocabulary used further down needs its line here first.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// Goes unescaped into a quoted Turtle string, so the text must hold no double quote, backslash or
// line break. The pieces join into one long line.
const char* const kComment =
    "The J6 organ engine, the integer tonewheel engine of the instrument's firmware, played from MIDI "
    "with the same MIDI map as the j6play player. The engine always runs at 44100 Hz: at a host rate "
    "of 44100 Hz the output is the engine's 16-bit output exactly (each sample x as x / 32768); at any "
    "other rate libsamplerate converts it to the host's rate. By default the plugin plays on the "
    "instrument's block schedule, blocks of 64 frames with every event taking effect at the next block "
    "start, with no latency at 44100 Hz (j6play --blocks 64 renders the same); the timing control's "
    "sample-accurate mode plays every event on its own frame as plain j6play does, 256 frames (at "
    "44100 Hz) behind the input. The latency port reports the delay, together with what the rate "
    "converter adds. The sound is saved with "
    "the host session as the instrument's 124-byte project record.";

std::string number(const plugin_port& p, float v) {
  char buf[32];
  if (p.integer)
    std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(v));
  else
    std::snprintf(buf, sizeof(buf), "%.1f", static_cast<double>(v));
  return buf;
}

// Describes one port as a bracketed node without a separator after it; main adds the comma or the
// full stop. Each property written by `line` ends in a semicolon, so the name, which closes the
// node, is appended by hand without one.
std::string port_ttl(uint32_t index, const plugin_port& p, const j6_engine& power_on) {
  std::string s = "    [\n";
  auto line = [&](const std::string& l) { s += "        " + l + " ;\n"; };
  switch (p.kind) {
    case port_kind::midi_in:
      line("a lv2:InputPort , atom:AtomPort");
      line("atom:bufferType atom:Sequence");
      // Besides MIDI the port takes patch messages, through which the host sets the midi_map
      // parameter declared in main.
      line("atom:supports midi:MidiEvent , patch:Message");
      line("lv2:designation lv2:control");
      break;
    case port_kind::audio_out:
      line("a lv2:OutputPort , lv2:AudioPort");
      // An audio output other than the left one is marked as right, so a further audio port would
      // need a case of its own.
      line(index == J6_PORT_OUT_LEFT ? "lv2:designation pg:left" : "lv2:designation pg:right");
      break;
    case port_kind::latency_out:
      line("a lv2:OutputPort , lv2:ControlPort");
      line("lv2:designation lv2:latency");
      line("lv2:portProperty lv2:reportsLatency , lv2:integer");
      line("lv2:minimum 0");
      line("lv2:maximum 65536");
      break;
    case port_kind::control: {
      line("a lv2:InputPort , lv2:ControlPort");
      // Read from the reset engine, so the default a host shows follows the engine's own and is
      // not a second copy to maintain.
      line("lv2:default " + number(p, port_default(p, power_on)));
      line("lv2:minimum " + number(p, p.min));
      line("lv2:maximum " + number(p, p.max));
      // The first match wins: a toggle is described as toggled only, and a port with labels counts
      // as an integer enumeration whether or not its integer flag is set.
      if (p.toggle)
        line("lv2:portProperty lv2:toggled");
      else if (p.labels != nullptr)
        line("lv2:portProperty lv2:integer , lv2:enumeration");
      else if (p.integer)
        line("lv2:portProperty lv2:integer");
      if (p.unit == port_unit::percent) line("units:unit units:pc");
      if (p.unit == port_unit::coefficient) line("units:unit units:coef");
      // The label list ends at an entry whose label is null; a port without a list writes no scale
      // points.
      for (const port_label* l = p.labels; l != nullptr && l->label != nullptr; ++l)
        line("lv2:scalePoint [ rdfs:label \"" + std::string(l->label) + "\" ; rdf:value " + std::to_string(l->value) +
             " ]");
      break;
    }
  }
  // A group number of J6_GROUP_COUNT or above means the port belongs to no group.
  if (p.group < J6_GROUP_COUNT) line("pg:group <" J6_PLUGIN_URI "#" + std::string(plugin_groups[p.group].symbol) + ">");
  // The index is the port's position in plugin_ports, so reordering that table renumbers the ports
  // hosts connect by.
  line("lv2:index " + std::to_string(index));
  line("lv2:symbol \"" + std::string(p.symbol) + "\"");
  s += "        lv2:name \"" + std::string(p.name) + "\"\n    ]";
  return s;
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 when a file could not be written and 0 on success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: j6_bundle_ttl DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Static, so the engine is zeroed before the reset and takes no stack space. After that it is
  // only read.
  static j6_engine power_on;
  j6_reset(&power_on);

  // Kept short because a host scans the manifests of its installed bundles first and follows
  // seeAlso to j6.ttl for the details.
  std::string manifest = kPrefixes;
  manifest += "<" J6_PLUGIN_URI ">\n    a lv2:Plugin ;\n    lv2:binary <j6.so> ;\n    rdfs:seeAlso <j6.ttl> .\n";

  std::string plugin = kPrefixes;
  plugin += "<" J6_PLUGIN_URI ">\n    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n    doap:name \"J6 organ\" ;\n";
  plugin += "    rdfs:comment \"" + std::string(kComment) + "\" ;\n";
  plugin += "    doap:maintainer [ foaf:name \"J6 organ core developers\" ] ;\n";
  plugin += "    doap:license <" J6_PLUGIN_URI "#license> ;\n";
  plugin += "    lv2:minorVersion " + std::to_string(J6_VERSION_MINOR) + " ;\n    lv2:microVersion " +
            std::to_string(J6_VERSION_MICRO) + " ;\n";
  // Refers to a group by its symbol; the loop over plugin_groups has to write a group called
  // output for this to lead anywhere.
  plugin += "    pg:mainOutput <" J6_PLUGIN_URI "#output> ;\n";
  // Must match the address of the parameter block written further down, or the host finds no type
  // or label for it.
  plugin += "    patch:writable <" J6_PLUGIN_URI "#midi_map> ;\n";
  plugin += "    lv2:requiredFeature urid:map ;\n";
  plugin += "    lv2:optionalFeature lv2:hardRTCapable , log:log , work:schedule ;\n";
  plugin += "    lv2:extensionData state:interface , work:interface ;\n    lv2:port\n";
  for (uint32_t i = 0; i < J6_PORT_COUNT; ++i) {
    plugin += port_ttl(i, plugin_ports[i], power_on);
    // A comma continues the port list and the full stop after the last port ends the whole plugin
    // statement, so further plugin properties have to go before this loop.
    plugin += i + 1 < J6_PORT_COUNT ? " ,\n" : " .\n";
  }
  // The port groups a host shows the controls in.
  for (const port_group& g : plugin_groups) {
    // The address is formed from the symbol just as in port_ttl, which is what links each port to
    // its group. Only stereo groups are also declared as outputs.
    plugin += "\n<" J6_PLUGIN_URI "#" + std::string(g.symbol) + ">\n    a pg:Group" +
              (g.stereo ? std::string(" , pg:OutputGroup , pg:StereoGroup") : std::string()) + " ;\n";
    plugin += "    lv2:symbol \"" + std::string(g.symbol) + "\" ;\n    rdfs:label \"" + g.label + "\" .\n";
  }
  // The licence: the terms the organ core's developers give the sources
  // under, which the plugin is built from and shares.
  plugin += "\n<" J6_PLUGIN_URI "#license>\n    rdfs:label \"J6 organ core licence\" ;\n";
  plugin += "    rdfs:comment \"The plugin is built from the J6 organ core's sources and is distributed on the "
            "same terms as those sources, as their developers state them.\" .\n";
  // The MIDI map file, a parameter the host sets with patch:Set and the
  // state keeps.
  plugin += "\n<" J6_PLUGIN_URI "#midi_map>\n    a lv2:Parameter ;\n    rdfs:label \"MIDI map\" ;\n";
  plugin += "    rdfs:comment \"A MIDI map file in the form j6play --midi-map reads: which manual each channel "
            "plays and what each controller moves. Without one the default map plays.\" ;\n";
  plugin += "    rdfs:range atom:Path .\n";
  // The keys of the plugin's state, which presets and saved songs hold.
  const struct {
    const char* key;
    const char* label;
    const char* range;
  } state_keys[] = {
      {"project", "project record", "atom:Chunk"},
      {"safe", "SAFE voicing", "atom:Int"},
      {"master", "master level (Q15)", "atom:Int"},
      {"timing", "timing", "atom:Int"},
  };
  // Writes one property block for each key, giving hosts a readable label and the value type.
  for (const auto& k : state_keys)
    plugin += "\n<" J6_PLUGIN_URI "#" + std::string(k.key) + ">\n    a rdf:Property ;\n    rdfs:label \"" + k.label +
              "\" ;\n    rdfs:range " + k.range + " .\n";
  // The second file is not attempted when the first fails. If the second fails, the manifest is
  // already written, so the exit code has to be checked before the bundle is used.
  const bool ok = write_ttl_file("j6_bundle_ttl", dir + "/manifest.ttl", manifest) &&
                  write_ttl_file("j6_bundle_ttl", dir + "/j6.ttl", plugin);
  return ok ? 0 : 1;
}
