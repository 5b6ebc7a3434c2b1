// Runs a program as a child process with extra environment variables, its
// output going to files so that a chatty child never blocks on a pipe.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo::testing_support {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::map<std::string, std::string>& environment,
               const std::filesystem::path& output_folder, const std::vector<std::string>& arguments = {});
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status once the child has exited within `timeout`; -signal when
  // a signal ended it.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  void terminate();

  std::string standard_output() const;
  std::string standard_error() const;

 private:
  int pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
};

}  // namespace velmo::testing_support
