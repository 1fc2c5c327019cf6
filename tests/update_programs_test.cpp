// The packer and the replay program as a careless or hostile user meets
// them: inputs that are directories, FIFOs, devices or too long, outputs
// over inputs, switches with values, full or closed standard output and a
// file-size limit.  Every case has its message, its exit status, and
// leaves no damaged or partial file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "hostile_files.h"
#include "j6play_program_rig.h"
#include "ota_pack.h"

namespace {

using UpdatePrograms = J6playProgram;

struct program_case {
  std::string args, before;
  int status;
  std::string err;  // the whole of standard error
};

TEST_F(UpdatePrograms, PackerRefusesBadInputsAndKeepsFiles) {
  const auto [folder, fifo, big] = make_hostile_files(dir, kOtaPackAppDataMax + 1, ".txt");
  const fs::path payload = write_score("application bytes", "payload.txt");
  fs::create_symlink(payload, dir / "link.txt");
  fs::create_hard_link(payload, dir / "hard.txt");
  const std::string out = " -o " + q(dir / "out.ufw");
  const std::string f = q(folder), p = q(payload);
  const program_case cases[] = {
      {out + " --app-payload " + f, "", 1, "--app-payload: cannot read " + folder.string() + ": it is a directory"},
      {out + " --loader-body " + f, "", 1, "--loader-body: cannot read " + folder.string() + ": it is a directory"},
      {out + " --loader-payload " + f, "", 1, "--loader-payload: cannot read " + folder.string() + ": it is a directory"},
      {out + " --loader-file " + f, "", 1, "--loader-file: cannot read " + folder.string() + ": it is a directory"},
      {out + " --app-payload " + q(fifo), "", 1, "--app-payload: cannot read " + fifo.string() + ": not a regular file"},
      {out + " --loader-file " + q(fifo), "", 1, "--loader-file: cannot read " + fifo.string() + ": not a regular file"},
      {out + " --app-payload /dev/zero", "", 1, "--app-payload: cannot read /dev/zero: not a regular file"},
      {out + " --app-payload " + q(big), "", 1,
       "--app-payload: " + big.string() + " is larger than the limit of " + std::to_string(kOtaPackAppDataMax) + " bytes"},
      {out + " --app-size 0xFFFFFFFF", "", 2,
       "--app-size: not a number in 0.." + std::to_string(kOtaPackAppDataMax) + ": 0xFFFFFFFF"},
      {out + " --loader-size 0x1000000", "", 2,
       "--loader-size: not a number in 0.." + std::to_string(kOtaPackLoaderMax) + ": 0x1000000"},
      {out + " --pad-to 0x7FFFFFFF", "", 2, "--pad-to: not a number in 0.." + std::to_string(kOtaPackMaxBytes) + ": 0x7FFFFFFF"},
      {out + " --loader-first=maybe", "", 2, "--loader-first=maybe: a switch takes yes, no, 1 or 0"},
      {out + " --describe=", "", 2, "--describe=: a switch takes yes, no, 1 or 0"},
      {" -o " + p + " --app-payload " + p, "", 2, "-o " + payload.string() + " names the --app-payload file"},
      {" -o " + q(dir / "link.txt") + " --loader-body " + p, "", 2,
       "-o " + (dir / "link.txt").string() + " names the --loader-body file"},
      {" -o " + q(dir / "hard.txt") + " --loader-payload " + p, "", 2,
       "-o " + (dir / "hard.txt").string() + " names the --loader-payload file"},
      {" -o " + q(folder / ".." / "payload.txt") + " --loader-file " + p, "", 2,
       "-o " + (folder / ".." / "payload.txt").string() + " names the --loader-file file"},
      {" --describe", "", 2, "no output file (-o FILE); see --help"},
      {" -o - --describe", "", 2, "--describe prints on standard output, where -o - writes the container"},
      {out + " --describe", "", 1, "cannot write standard output: No space left on device"},
      {out + " --describe >&-", "", 1, "cannot write standard output: Bad file descriptor"},
      {" --version >/dev/full", "", 1, "cannot write standard output: No space left on device"},
      {" -o " + q(dir / "keep.ufw"), "ulimit -f 100; ", 1, "cannot write " + (dir / "keep.ufw").string() + ": File too large"},
      {" -o " + q(folder), "", 1, "cannot write " + folder.string() + ": it is a directory"},
      {" -o /dev/zero", "", 1, "cannot write /dev/zero: not a regular file"},
  };
  std::ofstream(dir / "keep.ufw", std::ios::binary) << "keep";
  for (const program_case& c : cases) {
    // The run's own output redirection comes after the case's, so the
    // /dev/full and closed cases redirect again: run them through sh.
    std::string args = c.args;
    if (c.err.find("No space left") != std::string::npos && args.find(">/dev/full") == std::string::npos) args += " >/dev/full";
    const fs::path err = dir / "err.out";
    const std::string cmd = c.before + program_command(OTA_PACK_PATH) + args + " 2>" + q(err) +
                            (args.find('>') == std::string::npos ? " >/dev/null" : "");
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, c.status) << c.args;
    EXPECT_EQ(slurp(err), "ota_pack: " + c.err + "\n") << c.args;
    fs::remove(err);
    fs::remove(dir / "out.ufw");
  }
  EXPECT_EQ(slurp(payload), "application bytes");
  EXPECT_EQ(slurp(dir / "keep.ufw"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(leftovers(), std::vector<std::string>{"keep.ufw"});
}

TEST_F(UpdatePrograms, PackerSwitchesTakeYesNoOneOrZero) {
  // Each switch: alone and =yes and =1 pack one container, =no and =0 the
  // container without the switch.
  const char* switches[] = {"--no-loader-tag", "--config-sum-zero", "--loader-first", "--loader-entry-first"};
  const auto pack = [&](const std::string& extra) {
    const fs::path p = dir / "c.ufw";
    const run_result r = run("-o " + q(p) + " " + extra, "", OTA_PACK_PATH);
    EXPECT_EQ(r.status, 0) << extra << ": " << r.err;
    const std::string bytes = slurp(p);
    fs::remove(p);
    return bytes;
  };
  const std::string plain = pack("");
  for (const char* s : switches) {
    const std::string on = pack(s);
    EXPECT_NE(on, plain) << s;
    EXPECT_EQ(pack(std::string(s) + "=yes"), on) << s;
    EXPECT_EQ(pack(std::string(s) + "=1"), on) << s;
    EXPECT_EQ(pack(std::string(s) + "=no"), plain) << s;
    EXPECT_EQ(pack(std::string(s) + "=0"), plain) << s;
  }
  // -o - writes the container to standard output, byte for byte the file.
  run_result piped = run("-o -", "", OTA_PACK_PATH);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, plain);
  // --describe=no prints nothing.
  run_result r = run("-o " + q(dir / "c.ufw") + " --describe=no", "", OTA_PACK_PATH);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = run("-o " + q(dir / "c.ufw") + " --describe", "", OTA_PACK_PATH);
  EXPECT_EQ(r.out.rfind("app_offset=1024 ", 0), 0u) << r.out;
  // Help and version on standard output, exit 0.
  r = run("--help", "", OTA_PACK_PATH);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: ota_pack -o OUT", 0), 0u);
  EXPECT_EQ(r.err, "");
  r = run("--version", "", OTA_PACK_PATH);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("ota_pack ") + J6_VERSION + "\n");
}

TEST_F(UpdatePrograms, ReplayNamesEveryFileErrorAndNeverWaits) {
  const fs::path container = dir / "c.ufw";
  ASSERT_EQ(run("-o " + q(container), "", OTA_PACK_PATH).status, 0);
  std::ofstream(dir / "boot.bin", std::ios::binary) << std::string(16384, 'Z');
  std::ofstream(dir / "short.bin", std::ios::binary) << std::string(16383, 'Z');
  const auto [folder, fifo, over] = make_hostile_files(dir, J6_OTA_MAX_CONTAINER + 1);
  const std::string c = q(container), b = q(dir / "boot.bin");
  const program_case cases[] = {
      {q(folder) + " " + b, "", 3, "cannot read " + folder.string() + ": it is a directory"},
      {q(fifo) + " " + b, "", 3, "cannot read " + fifo.string() + ": not a regular file"},
      {"/dev/zero " + b, "", 3, "cannot read /dev/zero: not a regular file"},
      {q(dir / "absent") + " " + b, "", 3, "cannot read " + (dir / "absent").string() + ": No such file or directory"},
      // Refused before the boot file is looked at.
      {q(over) + " " + q(fifo), "", 3, over.string() + " is larger than the limit of 2097152 bytes"},
      {c + " " + q(folder), "", 3, "cannot read " + folder.string() + ": it is a directory"},
      {c + " " + q(fifo), "", 3, "cannot read " + fifo.string() + ": not a regular file"},
      {c + " " + q(dir / "short.bin"), "", 3,
       (dir / "short.bin").string() + " is 16383 bytes long, shorter than the 16384 bytes it must hold"},
  };
  for (const program_case& k : cases) {
    const run_result r = run(k.args + " expect_pass", k.before, OTAREPLAY_PATH);
    EXPECT_EQ(r.status, k.status) << k.args;
    EXPECT_EQ(r.err, "otareplay: " + k.err + "\n") << k.args;
    EXPECT_EQ(r.out, "") << k.args;
  }
  // The usage text and the report line are as they were.
  run_result r = run("a b", "", OTAREPLAY_PATH);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, std::string("usage: ") + OTAREPLAY_PATH +
                       " LOGICAL_UFW BOOT_0x4000 expect_pass|expect_reject [no-success|cancel|erase-fail]\n");
  r = run(c + " " + b + " expect_reject", "", OTAREPLAY_PATH);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAIL " + container.string() +
                       " rc=0 reads=1345 special=1 erases=5 writes=11 commits=1 ms=2715 stageId=ota-TZ-2_900\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
