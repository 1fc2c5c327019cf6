// The host programs' file helpers on their own: inputs refused by type and
// size before they are read, outputs that appear whole beside their target
// (through a symbolic link, with the mode the file had or a new file's),
// temporary names that fit NAME_MAX, and the names that reach one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "atomic_file.h"
#include "hostile_files.h"
#include "input_file.h"
#include "same_file.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_scratch_dir("j6-fileio");
    ASSERT_FALSE(dir.empty()) << "no scratch folder under " << fs::temp_directory_path();
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  fs::path put(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  static bool write_whole(const std::string& path, const std::string& bytes, std::string* error) {
    atomic_file f;
    if (!f.open(path, error)) return false;
    f.write(bytes.data(), bytes.size());
    return f.commit(error);
  }

  fs::path dir;
};

TEST_F(FileIo, InputsAreRefusedByTypeAndSizeBeforeTheyAreRead) {
  const fs::path ok = put("ok", "12345");
  // A terabyte: refused on its size, nothing taken.
  const auto [folder, fifo, sparse] = make_hostile_files(dir, uintmax_t{1} << 40);
  struct input_case {
    fs::path path;
    size_t limit;
    input_read want;
    std::string says;
  };
  const input_case cases[] = {
      {ok, 5, input_read::ok, ""},
      {ok, 4, input_read::too_large, ok.string() + " is larger than the limit of 4 bytes"},
      {folder, 100, input_read::unreadable, "cannot read " + folder.string() + ": it is a directory"},
      {fifo, 100, input_read::unreadable, "cannot read " + fifo.string() + ": not a regular file"},
      {"/dev/zero", 100, input_read::unreadable, "cannot read /dev/zero: not a regular file"},
      {sparse, 100, input_read::too_large, sparse.string() + " is larger than the limit of 100 bytes"},
      {dir / "absent", 100, input_read::unreadable, "cannot read " + (dir / "absent").string() + ": No such file or directory"},
  };
  for (const input_case& c : cases) {
    std::string bytes = "stale", error;
    EXPECT_EQ(read_input(c.path.string(), c.limit, &bytes, &error), c.want) << c.path;
    if (c.want == input_read::ok) EXPECT_EQ(bytes, "12345");
    else EXPECT_EQ(error, c.says);
  }

  // The head of a file: the first bytes only, and never fewer.
  std::string bytes, error;
  EXPECT_EQ(read_input_head(ok.string(), 3, &bytes, &error), input_read::ok);
  EXPECT_EQ(bytes, "123");
  EXPECT_EQ(read_input_head(sparse.string(), 3, &bytes, &error), input_read::ok);
  EXPECT_EQ(bytes, std::string(3, '\0'));
  EXPECT_EQ(read_input_head(ok.string(), 6, &bytes, &error), input_read::too_short);
  EXPECT_EQ(error, ok.string() + " is 5 bytes long, shorter than the 6 bytes it must hold");
  EXPECT_EQ(read_input_head(fifo.string(), 1, &bytes, &error), input_read::unreadable);
}

TEST_F(FileIo, OutputsKeepTheModeOrTakeANewFilesAndFollowLinks) {
  std::string error;
  const mode_t old_mask = umask(022);
  const fs::path fresh = dir / "fresh.wav";
  ASSERT_TRUE(write_whole(fresh.string(), "new", &error)) << error;
  EXPECT_EQ(mode_of(fresh), 0644u);
  umask(027);
  const fs::path fresh2 = dir / "fresh2.wav";
  ASSERT_TRUE(write_whole(fresh2.string(), "new", &error)) << error;
  EXPECT_EQ(mode_of(fresh2), 0640u);
  umask(old_mask);

  // An existing file keeps its mode, whatever the umask says.
  const fs::path kept = put("kept.wav", "old");
  fs::permissions(kept, static_cast<fs::perms>(0604));
  ASSERT_TRUE(write_whole(kept.string(), "new", &error)) << error;
  EXPECT_EQ(mode_of(kept), 0604u);
  EXPECT_EQ(slurp(kept), "new");

  // A link is followed, in two steps and relative to its folder; the
  // links stay links and the file they name gets the bytes.
  fs::create_directory(dir / "sub");
  const fs::path target = put("sub/target.wav", "old");
  fs::create_symlink("target.wav", dir / "sub" / "hop");
  fs::create_symlink("sub/hop", dir / "link.wav");
  ASSERT_TRUE(write_whole((dir / "link.wav").string(), "through", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
  EXPECT_TRUE(fs::is_symlink(dir / "sub" / "hop"));
  EXPECT_EQ(slurp(target), "through");
  // A link to a file not yet there makes the file where the link points.
  fs::create_symlink("sub/later.wav", dir / "dangling.wav");
  ASSERT_TRUE(write_whole((dir / "dangling.wav").string(), "made", &error)) << error;
  EXPECT_EQ(slurp(dir / "sub" / "later.wav"), "made");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.wav"));
  // A link to a device is the device: refused, and the link stays.
  fs::create_symlink("/dev/null", dir / "null.wav");
  EXPECT_FALSE(write_whole((dir / "null.wav").string(), "x", &error));
  EXPECT_EQ(error, "cannot write " + (dir / "null.wav").string() + ": not a regular file");
  EXPECT_TRUE(fs::is_symlink(dir / "null.wav"));
  // A loop of links is refused with the kernel's own word for it.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_FALSE(write_whole((dir / "loop-a").string(), "x", &error));
  EXPECT_EQ(error, "cannot write " + (dir / "loop-a").string() + ": Too many levels of symbolic links");
  EXPECT_EQ(entries(), 9u) << "a temporary file was left behind";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 3);
}

TEST_F(FileIo, TemporaryNamesFitNameMax) {
  const std::string longest(NAME_MAX, 'w');
  for (const size_t n : {size_t{1}, size_t{200}, size_t{244}, size_t{245}, size_t{254}, size_t{NAME_MAX}}) {
    const std::string name = longest.substr(0, n);
    const std::string tmpl = atomic_temp_template((dir / name).string());
    const std::string tmp_name = fs::path(tmpl).filename().string();
    EXPECT_LE(tmp_name.size(), size_t{NAME_MAX}) << n;
    EXPECT_EQ(tmp_name.substr(tmp_name.size() - 11), ".tmp-XXXXXX") << n;
    std::string error;
    EXPECT_TRUE(write_whole((dir / name).string(), "x", &error)) << n << ": " << error;
    EXPECT_EQ(slurp(dir / name), "x") << n;
  }
  EXPECT_EQ(entries(), 6u);
}

TEST_F(FileIo, NamesThatReachOneFile) {
  const fs::path a = put("a.txt", "a");
  fs::create_hard_link(a, dir / "hard.txt");
  fs::create_symlink(a, dir / "soft.txt");
  fs::create_directory(dir / "sub");
  const auto in = [](const fs::path& p) { return named_file{p.string(), false, "", "the input"}; };
  const auto out = [](const fs::path& p) { return named_file{p.string(), true, "-o", "the output"}; };
  EXPECT_TRUE(same_file(out(a), in(a)));
  EXPECT_TRUE(same_file(out(dir / "hard.txt"), in(a)));
  EXPECT_TRUE(same_file(out(dir / "soft.txt"), in(a)));
  EXPECT_TRUE(same_file(out(dir / "sub" / ".." / "a.txt"), in(a)));
  EXPECT_TRUE(same_file(out(dir / "sub" / ".." / "new.wav"), out(dir / "." / "new.wav")));
  EXPECT_FALSE(same_file(out(dir / "new.wav"), in(a)));
  EXPECT_FALSE(same_file(out(dir / "new.wav"), out(dir / "other.wav")));
  EXPECT_FALSE(same_file(out(""), in(a)));

  // Standard input counts when it is that file.
  const int saved = dup(STDIN_FILENO);
  const int fd = ::open(a.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  dup2(fd, STDIN_FILENO);
  EXPECT_TRUE(same_file(out(dir / "hard.txt"), in("-")));
  EXPECT_FALSE(same_file(out(dir / "new.wav"), in("-")));
  dup2(saved, STDIN_FILENO);
  ::close(fd);
  ::close(saved);

  EXPECT_EQ(output_clash({in(a), out(dir / "x.wav"), {(dir / "soft.txt").string(), true, "--save", "the saved file"}}),
            "--save " + (dir / "soft.txt").string() + " names the input");
  EXPECT_EQ(output_clash({in(a), out(dir / "x.wav")}), "");
}

}  // namespace
