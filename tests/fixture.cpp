/*
 * Gives tests a temporary directory tied to an object's lifetime, whole-file binary reads and
 * writes, and a forked child whose output and exit come back through a pipe.
 */
#include "fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>

namespace casement::testing {

ScratchDir::ScratchDir() {
  char tmpl[] = "/tmp/casement-test-XXXXXX";
  if (mkdtemp(tmpl) != nullptr) dir_ = tmpl;
  EXPECT_FALSE(dir_.empty()) << "no scratch directory";
}

ScratchDir::~ScratchDir() {
  // With an error code passed in, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string ScratchDir::slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ScratchDir::spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

ChildResult run_child(const std::function<void()>& body) {
  ChildResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  // Text still buffered here would be copied into the child and flushed into the pipe as its
  // output.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    body();
    std::exit(0);
  }
  // While the parent holds a write end, read never reports end of file.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int wstatus = 0;
  // Waits only after draining the pipe, as a child blocked on a full pipe could not exit.
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
  return result;
}

}  // namespace casement::testing
