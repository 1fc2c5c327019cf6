// Command line of the container packer.
#include "ota_pack.h"

#include "number.h"

bool ota_pack_number(const std::string& text, uint64_t max, uint32_t* out) {
  uint64_t v = 0;
  if (parse_number(text, max, &v) != number_read::ok) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

const char* ota_pack_usage() {
  return R"(usage: ota_pack -o OUT [options]

Writes an update container (UFW) with the vendor layout: header, file table,
application image of 602112 bytes (directory records, configuration file
carrying the chip key, area head, scrambled data) and the loader file
(two 32-byte header records, then the body).  Every free byte comes from a
deterministic generator, so the same options give the same bytes.

Output
  -o, --out FILE            container file to write (required); it appears
                            whole or not at all, and may not be an input
  --describe                print where the files lie, one line on stdout:
                            app_offset= app_length= loader_offset= loader_length=
                            total= app_data_length= loader_body_length=

Contents
  --app-payload FILE        application data (S bytes, scrambled by the packer)
  --app-size N              S of a generated application (default 70001,
                            at most 585440)
  --loader-payload FILE     loader body = generated second record + FILE
  --loader-body FILE        loader body verbatim (its first 32 bytes are the
                            second header record; e.g. the built-in loader)
  --loader-file FILE        whole loader file verbatim (no header is built)
  --loader-size N           S of a generated loader body (default 4096, at
                            most 2097152); below 32 the body holds no second
                            record
  --loader-tag-at N         body offset of the loader tag in a generated body
                            (default 64; 32 <= N, N + 16 <= S)
  --no-loader-tag           generated body without the loader tag
  --boot-size N             generated boot file at image offset 0x400 (default
                            0xC00; it overlaps a configuration placed there)
  --config-size N           configuration file length (default 256, 32..1024)
  --config-at N             its image offset (default 0x1000)
  --config-sum-zero         bytes 0..15 of the configuration sum to 0 mod 256
  --seed N                  generator seed (default 1)

Placement
  --app-at N, --loader-at N container offsets of the two files (default: image
                            at 1024, loader at the next multiple of 256)
  --loader-first            loader file at 1024, image after it
  --loader-entry-first      file table entry 0 describes the loader
  --pad-to N                pad the container with 0xFF to N bytes

Constants (default: this build's)
  --chip-key N  --app-record-seed N  --block-addend N
  --key-t-upper N  --key-t-upper-sub N  --key-t-lower N  --key-t-lower-sub N
  --config-key N            key encoded in the configuration file only

Breaking one field
  --set FIELD=VALUE         write VALUE into FIELD; every CRC over the field is
                            still computed, so only the rule on FIELD fails.
      hdr.total_length hdr.file_count hdr.chip(text)
      ent.app.{kind,crc,offset,length,span} ent.loader.{kind,crc,offset,length,span}
      dirN.{data_crc,data_offset,data_length,name(text)}   N = 0..4
      area.{data_crc,word,size,name(text)} apprec.{data_crc,offset,length,name(text)}
      loader.{body_crc,body_offset,body_length,name1(text),word,name2(text)}
  --break CHECK             corrupt one stored check value after computing it:
      header_crc table_crc table_data(a table byte after its CRC)
      file_crc_app file_crc_loader dir0_crc..dir4_crc config_data area_crc
      apprec_crc app_data loader_header_crc loader_record2_crc loader_body

Numbers are decimal or 0x-hexadecimal.  A switch (--describe,
--no-loader-tag, --config-sum-zero, --loader-first, --loader-entry-first)
stands alone or takes =yes, =no, =1 or =0.  Input files are regular files:
application data of at most 585440 bytes, loader files of at most 2097152.
A container may be at most 4194304 bytes long.

Other
  -h, --help                this text, on standard output
  --version                 the packer's version

Exit status: 0 written; 1 an input or the output could not be read or
written, or the container cannot be built as asked; 2 a usage error (an
unknown option, a bad value, no -o, an output that names an input).

Examples:
  ota_pack -o good.ufw
  ota_pack -o bad-count.ufw --set hdr.file_count=3
  ota_pack -o builtin.ufw --loader-body trusted_loader.bin
  ota_pack -o tag497.ufw --loader-tag-at 497
  ota_pack -o other-family.ufw --chip-key 0x1234
)";
}

bool ota_pack_parse(const std::vector<std::string>& args, ota_pack_options* o, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos && name != "--set") {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    const auto take = [&](std::string* out) {
      if (has_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    const auto take_number = [&](uint64_t max, uint32_t* out) {
      std::string text;
      if (!take(&text)) return false;
      if (!ota_pack_number(text, max, out)) {
        *error = name + ": not a number in 0.." + std::to_string(max) + ": " + text;
        return false;
      }
      return true;
    };
    uint32_t v = 0;
    const auto u16 = [&](uint16_t* out) {
      if (!take_number(0xFFFF, &v)) return false;
      *out = static_cast<uint16_t>(v);
      return true;
    };
    const auto u8 = [&](uint8_t* out) {
      if (!take_number(0xFF, &v)) return false;
      *out = static_cast<uint8_t>(v);
      return true;
    };
    // A switch alone is on; with a value it must say which.
    const auto flag = [&](bool* out) {
      if (!has_value || value == "yes" || value == "1") {
        *out = true;
        return true;
      }
      if (value == "no" || value == "0") {
        *out = false;
        return true;
      }
      *error = name + "=" + value + ": a switch takes yes, no, 1 or 0";
      return false;
    };
    bool ok = true;
    bool on = false;
    ota_pack_constants& c = o->constants;
    if (name == "-o" || name == "--out") ok = take(&o->out);
    else if (name == "--describe") ok = flag(&o->describe);
    else if (name == "--app-payload") ok = take(&o->app_payload);
    else if (name == "--app-size") ok = take_number(kOtaPackAppDataMax, &o->app_size);
    else if (name == "--loader-payload") ok = take(&o->loader_payload);
    else if (name == "--loader-body") ok = take(&o->loader_body);
    else if (name == "--loader-file") ok = take(&o->loader_file);
    else if (name == "--loader-size") ok = take_number(kOtaPackLoaderMax, &o->loader_size);
    else if (name == "--loader-tag-at") { ok = take_number(0x1000000, &v); o->loader_tag_at = v; }
    else if (name == "--no-loader-tag") {
      ok = flag(&on);
      if (ok && on) o->loader_tag_at.reset();
    }
    else if (name == "--boot-size") ok = take_number(0xFFFF, &o->boot_size);
    else if (name == "--config-size") ok = take_number(0xFFFF, &o->config_size);
    else if (name == "--config-at") ok = take_number(0xFFFF, &o->config_at);
    else if (name == "--config-sum-zero") ok = flag(&o->config_sum_zero);
    else if (name == "--seed") ok = take_number(0xFFFFFFFF, &o->seed);
    else if (name == "--app-at") { ok = take_number(kOtaPackMaxBytes, &v); o->app_at = v; }
    else if (name == "--loader-at") { ok = take_number(kOtaPackMaxBytes, &v); o->loader_at = v; }
    else if (name == "--loader-first") ok = flag(&o->loader_first);
    else if (name == "--loader-entry-first") ok = flag(&o->loader_entry_first);
    else if (name == "--pad-to") { ok = take_number(kOtaPackMaxBytes, &v); o->pad_to = v; }
    else if (name == "--chip-key") ok = u16(&c.chip_key);
    else if (name == "--app-record-seed") ok = u16(&c.app_record_seed);
    else if (name == "--block-addend") ok = u16(&c.block_addend);
    else if (name == "--key-t-upper") ok = u8(&c.t_upper);
    else if (name == "--key-t-upper-sub") ok = u8(&c.t_upper_sub);
    else if (name == "--key-t-lower") ok = u8(&c.t_lower);
    else if (name == "--key-t-lower-sub") ok = u8(&c.t_lower_sub);
    else if (name == "--config-key") { uint16_t k = 0; ok = u16(&k); o->config_key = k; }
    else if (name == "--set") {
      std::string kv;
      ok = take(&kv);
      const size_t eq = kv.find('=');
      if (ok && (eq == std::string::npos || eq == 0)) {
        *error = "--set wants FIELD=VALUE, got " + kv;
        ok = false;
      }
      if (ok) o->sets[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else if (name == "--break") {
      std::string b;
      ok = take(&b);
      if (ok) o->breaks.insert(b);
    } else {
      *error = "unknown option " + name + " (see --help)";
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}
