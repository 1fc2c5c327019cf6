// Container packer: the layout the device's readers check, written forwards.
#include <algorithm>
#include <cstdio>

#include "input_file.h"
#include "ota_bytes.h"
#include "ota_config.h"
#include "ota_crc.h"
#include "ota_format.h"
#include "ota_pack.h"
#include "ota_stage.h"
#include "ota_trust.h"
#include "xorshift32.h"

namespace {

// The loader file header is two records; the body follows the first.
constexpr uint32_t loader_record_bytes = J6_OTA_RECORD_BYTES;
static_assert(J6_LOADER_BODY_OFFSET == loader_record_bytes, "the loader body follows one record");
constexpr uint32_t boot_blob_at = 0x400;

const std::set<std::string> known_breaks = {
    "header_crc", "table_crc", "table_data", "file_crc_app", "file_crc_loader", "dir0_crc", "dir1_crc",
    "dir2_crc", "dir3_crc", "dir4_crc", "config_data", "area_crc", "apprec_crc", "app_data",
    "loader_header_crc", "loader_record2_crc", "loader_body"};

const std::set<std::string> known_fields = [] {
  std::set<std::string> f = {"hdr.total_length", "hdr.file_count", "hdr.chip", "area.data_crc", "area.word",
                             "area.size", "area.name", "apprec.data_crc", "apprec.offset", "apprec.length",
                             "apprec.name", "loader.body_crc", "loader.body_offset", "loader.body_length",
                             "loader.name1", "loader.word", "loader.name2"};
  for (const char* e : {"ent.app.", "ent.loader."})
    for (const char* k : {"kind", "crc", "offset", "length", "span"}) f.insert(std::string(e) + k);
  for (int r = 0; r < 5; ++r)
    for (const char* k : {"data_crc", "data_offset", "data_length", "name"})
      f.insert("dir" + std::to_string(r) + "." + k);
  return f;
}();

struct generator {
  uint32_t x;
  uint8_t next() { return static_cast<uint8_t>(xorshift32(x) >> 24); }
  void fill(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = next();
  }
};

void put_text(uint8_t* p, const std::string& s, size_t field) {
  std::fill(p, p + field, 0);
  std::copy_n(s.begin(), std::min(s.size(), field), p);
}
uint32_t align_up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// Field values with the --set overrides applied.  A misspelt override is
// refused up front against known_fields, so none is silently ignored.
struct fields {
  const std::map<std::string, std::string>& sets;
  std::string error;

  uint32_t num(const std::string& name, uint32_t value) {
    const auto it = sets.find(name);
    if (it == sets.end()) return value;
    uint32_t v = 0;
    if (!ota_pack_number(it->second, 0xFFFFFFFFu, &v)) error = "--set " + name + ": not a number: " + it->second;
    return v;
  }
  std::string text(const std::string& name, const std::string& value) {
    const auto it = sets.find(name);
    return it == sets.end() ? value : it->second;
  }
};

// Reads an input file named by `option`, refusing one longer than `limit`
// before any memory is taken for it.
bool read_file(const char* option, const std::string& path, size_t limit, std::vector<uint8_t>* out,
               std::string* error) {
  std::string bytes;
  if (read_input(path, limit, &bytes, error) != input_read::ok) {
    *error = std::string(option) + ": " + *error;
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// A 32-byte record: data CRC, data offset, data length, name; the record
// CRC over bytes 2..31 is written last (and broken on request).
void write_record(uint8_t* rec, fields& f, const std::string& prefix, uint32_t data_crc, uint32_t data_offset,
                  uint32_t data_length, const std::string& name, bool break_crc,
                  const char* offset_field = "data_offset", const char* length_field = "data_length") {
  std::fill(rec, rec + J6_OTA_RECORD_BYTES, 0);
  ota_put_le(rec + J6_OTA_REC_DATA_CRC_AT, f.num(prefix + "data_crc", data_crc), 2);
  ota_put_le(rec + J6_OTA_REC_DATA_OFFSET_AT, f.num(prefix + offset_field, data_offset), 4);
  ota_put_le(rec + J6_OTA_REC_DATA_LENGTH_AT, f.num(prefix + length_field, data_length), 4);
  put_text(rec + J6_OTA_REC_NAME_AT, f.text(prefix + "name", name), J6_OTA_REC_NAME_BYTES);
  uint16_t crc = ota_crc16(rec + 2, J6_OTA_RECORD_BYTES - 2, 0);
  if (break_crc) crc ^= 1;
  ota_put_le(rec + J6_OTA_REC_CRC_AT, crc, 2);
}

// Configuration file whose first 32 bytes decode to `key` under the
// thresholds `t`; the rest is filler.
bool make_config(const ota_pack_options& o, uint16_t key, generator& g, std::vector<uint8_t>* config,
                 std::string* error) {
  const ota_pack_constants& c = o.constants;
  const j6_ota_key_thresholds t{c.t_upper, c.t_upper_sub, c.t_lower, c.t_lower_sub};
  config->assign(o.config_size, 0);
  g.fill(config->data(), config->size());
  uint8_t* p = config->data();
  // Every key bit 1 needs T >= 1: nudge byte 0 until the threshold allows it.
  for (int tries = 0; tries < 256; ++tries) {
    if (o.config_sum_zero) {
      uint8_t sum = 0;
      for (int i = 0; i < 15; ++i) sum = static_cast<uint8_t>(sum + p[i]);
      p[15] = static_cast<uint8_t>(0u - sum);
    }
    if (j6_ota_key_threshold(p, t) != 0 || key == 0) break;
    ++p[0];
  }
  const uint8_t threshold = j6_ota_key_threshold(p, t);
  if (threshold == 0 && key != 0) {
    *error = "key decoding thresholds leave T = 0: the key cannot be encoded";
    return false;
  }
  for (uint32_t l = 0; l < 16; ++l) {
    const bool one = (key >> l) & 1u;
    // A difference below T encodes a 1, at or above T a 0.
    const uint8_t r = g.next();
    const uint8_t diff = one ? static_cast<uint8_t>(r % threshold)
                             : static_cast<uint8_t>(threshold + r % (256u - threshold));
    p[16 + l] = static_cast<uint8_t>(p[15 - l] ^ diff);
  }
  if (j6_ota_decode_key(p, t) != key) {
    *error = "internal: configuration key does not decode";
    return false;
  }
  return true;
}

bool make_image(const ota_pack_options& o, fields& f, generator& g, std::vector<uint8_t>* image,
                uint32_t* s_out, std::string* error) {
  const ota_pack_constants& c = o.constants;
  const auto broken = [&](const char* name) { return o.breaks.count(name) != 0; };
  std::vector<uint8_t> data;
  if (!o.app_payload.empty()) {
    if (!read_file("--app-payload", o.app_payload, kOtaPackAppDataMax, &data, error)) return false;
  } else {
    data.resize(o.app_size);
    g.fill(data.data(), data.size());
  }
  const uint32_t s = static_cast<uint32_t>(data.size());
  if (s > kOtaPackAppDataMax) {
    *error = "application data of " + std::to_string(s) + " bytes do not fit the image";
    return false;
  }
  if (o.boot_size > J6_OTA_DIR_REGION - boot_blob_at) {
    *error = "--boot-size " + std::to_string(o.boot_size) + " does not fit the directory region";
    return false;
  }
  if (o.config_size < J6_OTA_KEY_BYTES || o.config_size > J6_OTA_CONFIG_MAX || o.config_at < J6_OTA_DIR_BYTES ||
      o.config_at + o.config_size > J6_OTA_DIR_REGION) {
    *error = "configuration file must be 32..1024 bytes inside the directory region, after the records";
    return false;
  }
  *s_out = s;
  image->assign(J6_OTA_APP_BYTES, 0xFF);
  uint8_t* img = image->data();

  // The generator serves the configuration before the boot file, so that
  // a given seed keeps packing the same release.  The configuration is
  // copied in after the boot file, so it wins where the two overlap.
  std::vector<uint8_t> config;
  if (!make_config(o, o.config_key.value_or(c.chip_key), g, &config, error)) return false;
  g.fill(img + boot_blob_at, o.boot_size);
  const uint16_t config_crc = ota_crc16(config.data(), o.config_size, 0);
  if (broken("config_data")) config.back() ^= 0x01;
  std::copy(config.begin(), config.end(), img + o.config_at);

  const uint32_t area_size = std::min<uint32_t>(align_up(s + J6_OTA_APP_DATA_OFFSET, 4096), J6_OTA_AREA_MAX);
  uint8_t* area = img + J6_OTA_DIR_REGION;
  const uint16_t data_crc = ota_crc16(data.data(), s, 0);
  write_record(area, f, "area.", 0, J6_OTA_AREA_WORD, area_size, J6_OTA_AREA_NAME, broken("area_crc"), "word", "size");
  write_record(area + 32, f, "apprec.", data_crc, J6_OTA_APP_DATA_OFFSET, s, J6_OTA_APP_NAME, broken("apprec_crc"),
               "offset", "length");
  j6_ota_xor32(area, c.chip_key);
  j6_ota_xor32(area + 32, c.app_record_seed);

  uint8_t* d = img + J6_OTA_APP_DATA_AT;
  std::copy(data.begin(), data.end(), d);
  for (uint32_t b = 0; b < s; b += J6_OTA_BLOCK_BYTES)
    ota_keystream(d + b, std::min(J6_OTA_BLOCK_BYTES, s - b), j6_ota_block_seed(b, c.block_addend, c.chip_key));
  if (broken("app_data") && s > 0) d[s - 1] ^= 0x01;

  // Directory records, each scrambled by itself.
  write_record(img + 0, f, "dir0.", 0, 0, J6_OTA_DIR_RECORDS, "", broken("dir0_crc"));
  write_record(img + 32, f, "dir1.", ota_crc16(img + boot_blob_at, o.boot_size, 0), boot_blob_at,
               o.boot_size, J6_OTA_BOOT_NAME, broken("dir1_crc"));
  write_record(img + 64, f, "dir2.", config_crc, o.config_at, o.config_size, J6_OTA_CONFIG_NAME, broken("dir2_crc"));
  write_record(img + 96, f, "dir3.", ota_crc16(area, J6_OTA_AREA_HEAD_BYTES, 0), J6_OTA_DIR_REGION, area_size,
               J6_OTA_DIR_HEAD_NAME, broken("dir3_crc"));
  write_record(img + 128, f, "dir4.", 0, 0, 0, "", broken("dir4_crc"));
  for (uint32_t r = 0; r < J6_OTA_DIR_RECORDS; ++r) ota_jl_enc(img + 32 * r, J6_OTA_RECORD_BYTES);
  return true;
}

bool make_loader(const ota_pack_options& o, fields& f, generator& g, std::vector<uint8_t>* file,
                 uint32_t* body_length, std::string* error) {
  const auto broken = [&](const char* name) { return o.breaks.count(name) != 0; };
  if (!o.loader_file.empty()) {
    if (!read_file("--loader-file", o.loader_file, kOtaPackLoaderMax, file, error)) return false;
    *body_length = file->size() >= loader_record_bytes ? static_cast<uint32_t>(file->size()) - loader_record_bytes : 0;
    return true;
  }
  std::vector<uint8_t> body;
  if (!o.loader_body.empty()) {
    if (!read_file("--loader-body", o.loader_body, kOtaPackLoaderMax, &body, error)) return false;
  } else {
    std::vector<uint8_t> payload;
    if (!o.loader_payload.empty()) {
      if (!read_file("--loader-payload", o.loader_payload, kOtaPackLoaderMax, &payload, error)) return false;
    } else {
      payload.resize(o.loader_size > loader_record_bytes ? o.loader_size - loader_record_bytes : 0);
      g.fill(payload.data(), payload.size());
    }
    body.assign(loader_record_bytes, 0);
    body.insert(body.end(), payload.begin(), payload.end());
    if (o.loader_payload.empty()) body.resize(o.loader_size);  // a generated body shorter than one record
    if (body.size() >= loader_record_bytes) {
      uint8_t* r2 = body.data();
      std::fill(r2, r2 + loader_record_bytes, 0);
      ota_put_le(r2 + 8, f.num("loader.word", J6_LOADER_FIXED_WORD), 4);
      put_text(r2 + 16, f.text("loader.name2", J6_LOADER_FILE_NAME), 16);
      uint16_t crc = ota_crc16(r2 + 2, loader_record_bytes - 2, 0);
      if (broken("loader_record2_crc")) crc ^= 1;
      ota_put_le(r2, crc, 2);
    }
    if (o.loader_payload.empty() && o.loader_tag_at) {
      const uint32_t at = *o.loader_tag_at;
      if (at < loader_record_bytes || at + J6_LOADER_TAG_BYTES > body.size()) {
        *error = "loader tag at body offset " + std::to_string(at) + " does not fit between the second record and the body end";
        return false;
      }
      std::copy_n(J6_LOADER_TAG, J6_LOADER_TAG_BYTES, body.begin() + at);
    }
  }
  const uint32_t s = static_cast<uint32_t>(body.size());
  *body_length = s;
  file->assign(loader_record_bytes, 0);
  uint8_t* r1 = file->data();
  ota_put_le(r1 + 2, f.num("loader.body_crc", ota_crc16(body.data(), s, 0)), 2);
  ota_put_le(r1 + 4, f.num("loader.body_offset", J6_LOADER_BODY_OFFSET), 4);
  ota_put_le(r1 + 8, f.num("loader.body_length", s), 4);
  put_text(r1 + 16, f.text("loader.name1", J6_LOADER_FILE_NAME), 16);
  uint16_t crc = ota_crc16(r1 + 2, loader_record_bytes - 2, 0);
  if (broken("loader_header_crc")) crc ^= 1;
  ota_put_le(r1, crc, 2);
  if (broken("loader_body") && s > loader_record_bytes) body.back() ^= 0x01;
  file->insert(file->end(), body.begin(), body.end());
  return true;
}

void write_entry(uint8_t* entry, fields& f, const std::string& prefix, uint16_t kind, uint16_t crc,
                 uint32_t offset, uint32_t length, bool break_crc) {
  std::fill(entry, entry + J6_OTA_ENTRY_BYTES, 0);
  ota_put_le(entry + J6_OTA_ENTRY_KIND_AT, f.num(prefix + "kind", kind), 2);
  ota_put_le(entry + J6_OTA_ENTRY_CRC_AT, f.num(prefix + "crc", break_crc ? crc ^ 1u : crc), 2);
  ota_put_le(entry + J6_OTA_ENTRY_OFFSET_AT, f.num(prefix + "offset", offset), 4);
  ota_put_le(entry + J6_OTA_ENTRY_LENGTH_AT, f.num(prefix + "length", length), 4);
  ota_put_le(entry + J6_OTA_ENTRY_SPAN_AT, f.num(prefix + "span", align_up(length, J6_OTA_SPAN_ALIGN)), 4);
  ota_jl_enc(entry, J6_OTA_ENTRY_BYTES);
}

}  // namespace

ota_pack_constants ota_pack_build_constants() {
  return {J6_OTA_CHIP_KEY,    J6_OTA_APP_RECORD_SEED, J6_OTA_BLOCK_ADDEND,   J6_OTA_KEY_T_UPPER,
          J6_OTA_KEY_T_UPPER_SUB, J6_OTA_KEY_T_LOWER, J6_OTA_KEY_T_LOWER_SUB};
}

bool ota_pack(const ota_pack_options& o, ota_pack_result* result, std::string* error) {
  for (const auto& b : o.breaks) {
    if (!known_breaks.count(b)) {
      *error = "unknown --break " + b;
      return false;
    }
  }
  for (const auto& s : o.sets) {
    if (!known_fields.count(s.first)) {
      *error = "unknown --set field " + s.first;
      return false;
    }
  }
  fields f{o.sets, {}};
  generator g{o.seed == 0 ? 0x9E3779B9u : o.seed};
  const auto broken = [&](const char* name) { return o.breaks.count(name) != 0; };

  std::vector<uint8_t> image, loader;
  uint32_t s = 0, body = 0;
  if (!make_image(o, f, g, &image, &s, error) || !make_loader(o, f, g, &loader, &body, error)) return false;
  const uint32_t image_bytes = static_cast<uint32_t>(image.size());
  const uint32_t loader_bytes = static_cast<uint32_t>(loader.size());

  uint32_t app_at = J6_OTA_HEADER_BYTES, loader_at = 0;
  if (o.loader_first) {
    loader_at = o.loader_at.value_or(J6_OTA_HEADER_BYTES);
    app_at = o.app_at.value_or(align_up(loader_at + loader_bytes, J6_OTA_FILE_ALIGN));
  } else {
    app_at = o.app_at.value_or(J6_OTA_HEADER_BYTES);
    loader_at = o.loader_at.value_or(align_up(app_at + image_bytes, J6_OTA_FILE_ALIGN));
  }
  if (app_at < J6_OTA_HEADER_BYTES || loader_at < J6_OTA_HEADER_BYTES) {
    *error = "files cannot start inside the 1024-byte header";
    return false;
  }
  uint32_t size = std::max(app_at + image_bytes, loader_at + loader_bytes);
  if (size > kOtaPackMaxBytes) {
    *error = "the files end at byte " + std::to_string(size) + ", past the " + std::to_string(kOtaPackMaxBytes) +
             " bytes a packed container may have";
    return false;
  }
  if (o.pad_to) {
    if (*o.pad_to < size) {
      *error = "--pad-to " + std::to_string(*o.pad_to) + " is below the natural size " + std::to_string(size);
      return false;
    }
    size = *o.pad_to;
  }
  std::vector<uint8_t>& c = result->container;
  c.assign(size, 0xFF);
  std::fill(c.begin(), c.begin() + J6_OTA_HEADER_BYTES, 0);
  // Where the files overlap on request, the later one wins; the table CRCs
  // are taken over the bytes as they finally lie.
  if (o.loader_first) std::copy(loader.begin(), loader.end(), c.begin() + loader_at);
  std::copy(image.begin(), image.end(), c.begin() + app_at);
  if (!o.loader_first) std::copy(loader.begin(), loader.end(), c.begin() + loader_at);
  const uint16_t app_crc = ota_crc16(c.data() + app_at, image_bytes, 0);
  const uint16_t loader_crc = ota_crc16(c.data() + loader_at, loader_bytes, 0);

  uint8_t* h = c.data();
  uint8_t* e_app = h + J6_OTA_TABLE_AT + (o.loader_entry_first ? J6_OTA_ENTRY_BYTES : 0);
  uint8_t* e_loader = h + J6_OTA_TABLE_AT + (o.loader_entry_first ? 0 : J6_OTA_ENTRY_BYTES);
  write_entry(e_app, f, "ent.app.", J6_OTA_KIND_APP, app_crc, app_at, image_bytes, broken("file_crc_app"));
  write_entry(e_loader, f, "ent.loader.", J6_OTA_KIND_LOADER, loader_crc, loader_at, loader_bytes,
              broken("file_crc_loader"));
  uint16_t table_crc = ota_crc16(h + J6_OTA_TABLE_AT, J6_OTA_TABLE_BYTES, 0);
  if (broken("table_crc")) table_crc ^= 1;
  if (broken("table_data")) h[J6_OTA_TABLE_AT + J6_OTA_ENTRY_BYTES - 1] ^= 0x01;

  ota_put_le(h + J6_OTA_HDR_TABLE_CRC_AT, table_crc, 2);
  ota_put_le(h + J6_OTA_HDR_TOTAL_AT, f.num("hdr.total_length", size), 4);
  ota_put_le(h + J6_OTA_HDR_COUNT_AT, f.num("hdr.file_count", J6_OTA_FILE_COUNT), 2);
  put_text(h + J6_OTA_HDR_CHIP_AT, f.text("hdr.chip", J6_OTA_CHIP_NAME), J6_OTA_CHIP_NAME_BYTES);
  uint16_t header_crc = ota_crc16(h + 2, J6_OTA_HEADER_SCRAMBLED - 2, 0);
  if (broken("header_crc")) header_crc ^= 1;
  ota_put_le(h + J6_OTA_HDR_CRC_AT, header_crc, 2);
  ota_jl_enc(h, J6_OTA_HEADER_SCRAMBLED);

  if (!f.error.empty()) {
    *error = f.error;
    return false;
  }
  result->app_offset = app_at;
  result->app_length = image_bytes;
  result->loader_offset = loader_at;
  result->loader_length = loader_bytes;
  result->app_data_length = s;
  result->loader_body_length = body;
  return true;
}
