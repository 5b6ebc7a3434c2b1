#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "file_helpers.h"
#include "polling.h"

namespace velmo::testing_support {

namespace {

// Where the shell would find `program`: itself when it names a folder, else
// the first executable of that name on $PATH.
std::string executable_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* search = std::getenv("PATH");
  std::istringstream folders(search != nullptr ? search : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return program;  // execve fails, and the child exits 127
}

// This process's environment with `changes` made, as execve takes it.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::size_t equals = variable.find('=');
    if (equals != std::string::npos) variables[variable.substr(0, equals)] = variable.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) variables[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}
}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& output_folder,
                           const std::vector<std::string>& arguments, StandardOutput output)
    : out_path_(output_folder / "child.out"), err_path_(output_folder / "child.err") {
  // Everything the child needs is made here: between fork and exec a child of
  // a threaded process may only make async-signal-safe calls. A setenv there
  // allocates, and waits for ever on an allocator lock that another thread of
  // the test (the stand-in's, say) held at the fork.
  const std::string path = executable_path(program);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> variables = environment_with(environment);
  std::vector<char*> envp;
  for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    if (output == StandardOutput::file) {
      dup2(open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    } else if (output == StandardOutput::closed) {
      close(STDOUT_FILENO);
    } else {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      dup2(ends[1], STDOUT_FILENO);
      close(ends[0]);
      close(ends[1]);
    }
    signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (!status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  poll_until(
      [this] {
        int raw = 0;
        if (status_ || waitpid(pid_, &raw, WNOHANG) != pid_) return status_.has_value();
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        return true;
      },
      timeout, std::chrono::milliseconds(10));
  return status_;
}

void ChildProcess::terminate() { send(SIGTERM); }

void ChildProcess::send(int signal) {
  if (!status_) kill(pid_, signal);
}

std::string ChildProcess::standard_output() const { return read_file(out_path_); }
std::string ChildProcess::standard_error() const { return read_file(err_path_); }

}  // namespace velmo::testing_support
